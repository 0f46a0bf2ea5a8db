// Packing and unpacking the corpus through the bridge (PK_IMPLODE and
// PK_EXPLODE with R_DATA and W_DATA doing what the application does) beside
// the library alone with plain read and write routines, to show what the
// bridge and the runtime add.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "compress/bridge.h"
#include "compress/compress.h"
#include "dcl/dcl.h"
#include "host/runtime.h"
#include "tests/data_file.h"

namespace {

constexpr const char* corpus_names[] = {"faktury.dbf", "text852.txt", "licences.txt", "code.bin", "random.bin"};
constexpr std::size_t corpus_size = std::size(corpus_names);

const std::string& corpus(std::size_t i) {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> all;
        for (const char* name : corpus_names) all.push_back(kv_data::read(std::string("corpus/") + name));
        return all;
    }();
    return files[i];
}

// The data of a run: what is read from, how far, and what is written.
struct transfer {
    std::string_view input;
    std::size_t position = 0;
    std::string output;

    void start(std::string_view in) {
        input = in;
        position = 0;
        output.clear();
    }
    std::size_t take(std::size_t wanted) {
        const std::size_t k = std::min(wanted, input.size() - position);
        position += k;
        return k;
    }
};
transfer data;

// The library alone: plain routines over memory.
std::uint16_t plain_read(std::uint8_t* buffer, std::uint16_t* count) {
    const std::size_t from = data.position;
    const std::size_t k = data.take(*count);
    std::memcpy(buffer, data.input.data() + from, k);
    return static_cast<std::uint16_t>(k);
}
void plain_write(std::uint8_t* buffer, std::uint16_t* count) {
    data.output.append(reinterpret_cast<const char*>(buffer), *count);
}

// The bridge's callables as the application reaches them: through their
// symbol-table records, resolved once, as compiled application code does.
struct callables {
    const symbol* getsize;
    const symbol* getbuf;
    const symbol* setbuf;
    const symbol* implode;
    const symbol* explode;
};
const callables& bridge() {
    static const callables c = [] {
        register_compress();
        return callables{host::find_callable("PK_GETSIZE"), host::find_callable("PK_GETBUF"),
                         host::find_callable("PK_SETBUF"), host::find_callable("PK_IMPLODE"),
                         host::find_callable("PK_EXPLODE")};
    }();
    return c;
}

// Through the bridge: R_DATA hands over min(PK_GETSIZE(), bytes left) with
// PK_SETBUF(string, count); W_DATA appends PK_GETBUF().
void bridge_read() {
    const auto wanted = static_cast<std::size_t>(host::call(*bridge().getsize).value.integer);
    const std::size_t from = data.position;
    const std::size_t k = data.take(wanted);
    const host::argument args[] = {host::by_value(host::string(data.input.substr(from, k))),
                                   host::by_value(host::integer(static_cast<std::int32_t>(k)))};
    host::call(*bridge().setbuf, args);
}
void bridge_write() { data.output.append(host::string_bytes(host::call(*bridge().getbuf))); }

std::function<void()> r_data_handler = bridge_read;
std::function<void()> w_data_handler = bridge_write;

void run_library_implode(std::string_view in, std::uint8_t* work) {
    std::uint16_t type = 0, dsize = 4096;
    data.start(in);
    dcl_implode(plain_read, plain_write, work, &type, &dsize);
}

// The stream the library makes of a corpus file, for the expansions.
std::string stream_of(const std::string& in) {
    std::vector<std::uint8_t> work(dcl_implode_work_size);
    run_library_implode(in, work.data());
    return data.output;
}

void run_bridge_implode(std::string_view in) {
    data.start(in);
    const host::argument args[] = {host::by_value(host::integer(4096)), host::by_value(host::integer(0))};
    host::call(*bridge().implode, args);
}

void run_library_explode(std::string_view stream, std::uint8_t* work) {
    data.start(stream);
    dcl_explode(plain_read, plain_write, work);
}

void run_bridge_explode(std::string_view stream) {
    data.start(stream);
    host::call(*bridge().explode);
}

// Throughput counts the uncompressed bytes in both directions.
void report(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetLabel(corpus_names[state.range(0)]);
}

const std::string& file_of(const benchmark::State& state) { return corpus(static_cast<std::size_t>(state.range(0))); }

void bench_library_implode(benchmark::State& state) {
    std::vector<std::uint8_t> work(dcl_implode_work_size);
    for (auto _ : state) run_library_implode(file_of(state), work.data());
    report(state, file_of(state).size());
}

void bench_bridge_implode(benchmark::State& state) {
    for (auto _ : state) run_bridge_implode(file_of(state));
    report(state, file_of(state).size());
}

void bench_library_explode(benchmark::State& state) {
    const std::string stream = stream_of(file_of(state));
    std::vector<std::uint8_t> work(dcl_explode_work_size);
    for (auto _ : state) run_library_explode(stream, work.data());
    if (data.output != file_of(state)) state.SkipWithError("the expansion differs from the input");
    report(state, file_of(state).size());
}

void bench_bridge_explode(benchmark::State& state) {
    const std::string stream = stream_of(file_of(state));
    for (auto _ : state) run_bridge_explode(stream);
    if (data.output != file_of(state)) state.SkipWithError("the expansion differs from the input");
    report(state, file_of(state).size());
}

// One exchange alone, with the library's largest request or piece: the
// read routine filling 2048 bytes (an expansion's request) and the write
// routine handing over 4096 (an expansion's piece), through the bridge and
// through the plain routines. Their difference is the bridge's cost a call.
template <bool through_bridge>
void bench_read_exchange(benchmark::State& state) {
    bridge();
    const std::string& in = corpus(0);
    std::vector<std::uint8_t> buffer(2048);
    for (auto _ : state) {
        if (data.input.size() - data.position < buffer.size()) data.start(in);
        std::uint16_t count = 2048;
        benchmark::DoNotOptimize(through_bridge ? pk_read_cb(buffer.data(), &count)
                                                : plain_read(buffer.data(), &count));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}

template <bool through_bridge>
void bench_write_exchange(benchmark::State& state) {
    bridge();
    std::vector<std::uint8_t> piece(corpus(0).begin(), corpus(0).begin() + 4096);
    data.start({});
    for (auto _ : state) {
        if (data.output.size() > (1u << 20)) data.output.clear();
        std::uint16_t count = 4096;
        through_bridge ? pk_write_cb(piece.data(), &count) : plain_write(piece.data(), &count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * piece.size()));
}

constexpr auto last_file = static_cast<std::int64_t>(corpus_size - 1);

}  // namespace

void R_DATA() { r_data_handler(); }
void W_DATA() { w_data_handler(); }

BENCHMARK(bench_library_implode)->DenseRange(0, last_file)->Unit(benchmark::kMillisecond);
BENCHMARK(bench_bridge_implode)->DenseRange(0, last_file)->Unit(benchmark::kMillisecond);
BENCHMARK(bench_library_explode)->DenseRange(0, last_file)->Unit(benchmark::kMillisecond);
BENCHMARK(bench_bridge_explode)->DenseRange(0, last_file)->Unit(benchmark::kMillisecond);
BENCHMARK(bench_read_exchange<false>)->Name("bench_plain_read_2048");
BENCHMARK(bench_read_exchange<true>)->Name("bench_bridge_read_2048");
BENCHMARK(bench_write_exchange<false>)->Name("bench_plain_write_4096");
BENCHMARK(bench_write_exchange<true>)->Name("bench_bridge_write_4096");
