// Speed of the decoder in MB/s of output: corpus files compressed at setup
// with the encoder (dictionary 4096, both literal modes), and the fixture
// streams of another encoder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dcl/dcl.h"
#include "tests/data_file.h"

namespace {

// Read and write routines over memory: input from `source`, output appended
// to `sink` or, when it is null, only counted.
const std::string* source = nullptr;
std::size_t source_pos = 0;
std::string* sink = nullptr;
std::size_t written = 0;

// Hands over at most the bytes asked for and moves on by that much. Once the source is used up it
// returns 0, which ends the input. The result can't exceed *count, so the 16-bit cast loses
// nothing.
std::uint16_t read_memory(std::uint8_t* buffer, std::uint16_t* count) {
    const std::size_t n = std::min<std::size_t>(*count, source->size() - source_pos);
    std::memcpy(buffer, source->data() + source_pos, n);
    source_pos += n;
    return static_cast<std::uint16_t>(n);
}

void write_memory(std::uint8_t* buffer, std::uint16_t* count) {
    if (sink) sink->append(reinterpret_cast<const char*>(buffer), *count);
    written += *count;
}

// Must run before each library call, since the routines above work on this shared state. Only the
// addresses are kept, so both strings have to outlive the run.
void start(const std::string& input, std::string* output) {
    source = &input;
    source_pos = 0;
    sink = output;
    written = 0;
}

// `type` and `dsize` are copies, so the library can be given their addresses. The result of
// dcl_implode is not looked at; run_explode finds a bad stream by expanding it.
std::string compress(const std::string& input, std::uint16_t type, std::uint16_t dsize) {
    std::string stream;
    std::vector<std::uint8_t> work(dcl_implode_work_size);
    start(input, &stream);
    dcl_implode(read_memory, write_memory, work.data(), &type, &dsize);
    return stream;
}

std::string expand(const std::string& stream) {
    std::string output;
    std::vector<std::uint8_t> work(dcl_explode_work_size);
    start(stream, &output);
    dcl_explode(read_memory, write_memory, work.data());
    return output;
}

// Expands `stream` over and over; `plain` is what it must expand to.
void run_explode(benchmark::State& state, const std::string& stream, const std::string& plain) {
    // Checked once, before timing. The empty test also keeps the ratio below from dividing by
    // zero.
    if (plain.empty() || expand(stream) != plain) {
        state.SkipWithError("the stream does not expand to its input (is the encoder in place?)");
        return;
    }
    std::vector<std::uint8_t> work(dcl_explode_work_size);
    for (auto _ : state) {
        // Clearing the work area is inside the timed loop and so counts in the speed; each pass
        // starts from zeros, as the checked one in expand did.
        std::fill(work.begin(), work.end(), 0);
        start(stream, nullptr);
        benchmark::DoNotOptimize(dcl_explode(read_memory, write_memory, work.data()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
    // Stream size over plain size: 0.5 means half the size, above 1 means the data grew.
    state.counters["ratio"] = static_cast<double>(stream.size()) / static_cast<double>(plain.size());
}

// The constant exists for its initialiser, which registers the benchmarks as a side effect.
const bool registered = [] {
    for (const char* file : {"text852.txt", "faktury.dbf", "licences.txt", "code.bin", "random.bin"}) {
        for (const std::uint16_t type : {0, 1}) {
            const std::string name = std::string("explode/") + file + (type ? "/ascii" : "/binary");
            // Captured by copy because the loop variables are gone when the benchmark runs; `file`
            // points to a string literal, which stays valid. Reading and compressing happen inside
            // the body but outside the timed loop.
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                const std::string plain = kv_data::read(std::string("corpus/") + file);
                run_explode(state, compress(plain, type, 4096), plain);
            });
        }
    }
    for (const char* stream : {"records-binary-4096", "records-ascii-4096", "sample852-ascii-4096",
                               "limits-binary-4096"}) {
        const std::string name = std::string("explode/fixture/") + stream;
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            const std::string dir = "streams/";
            const std::string s = stream;
            // `rfind(prefix, 0) == 0` tests the start of the name. Both records streams share
            // records.bin, and a name with neither prefix is compared with limits-4096.bin, so a
            // new fixture with other contents needs its own case.
            const std::string plain = kv_data::read(dir + (s.rfind("records", 0) == 0    ? "records.bin"
                                                   : s.rfind("sample", 0) == 0 ? "sample852.txt"
                                                                                : "limits-4096.bin"));
            run_explode(state, kv_data::read(dir + s + ".pkc"), plain);
        });
    }
    return true;
}();

}  // namespace
