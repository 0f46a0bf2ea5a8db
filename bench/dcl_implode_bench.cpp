// Speed of dcl_implode over the corpus at dictionary 4096 in both literal
// modes, with each file's compressed size as a ratio to the smallest stream
// the format allows for it; and the time of a run over small inputs, where
// the run's own setup shows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dcl/dcl.h"
#include "tests/data_file.h"

namespace {

struct corpus_file {
    const char* name;
    std::size_t optimum_binary;
    std::size_t optimum_ascii;
};

// Smallest streams at dictionary 4096.
constexpr corpus_file files[] = {
    {"code.bin", 200907, 222279},   {"faktury.dbf", 93688, 90870}, {"licences.txt", 23287, 22166},
    {"random.bin", 112189, 145025}, {"text852.txt", 44906, 44500},
};

// The run's input and the size of its output, for the two routines.
const std::string* input = nullptr;
std::size_t input_pos = 0;
std::size_t output_size = 0;

std::uint16_t read_input(std::uint8_t* buffer, std::uint16_t* count) {
    const std::size_t n = std::min<std::size_t>(*count, input->size() - input_pos);
    std::memcpy(buffer, input->data() + input_pos, n);
    input_pos += n;
    return static_cast<std::uint16_t>(n);
}

void count_output(std::uint8_t*, std::uint16_t* count) { output_size += *count; }

std::string load(const char* name) { return kv_data::read(std::string("corpus/") + name); }

// One run over data at dictionary 4096.
void implode_once(const std::string& data, std::uint16_t type, std::vector<std::uint8_t>& work) {
    input = &data;
    input_pos = output_size = 0;
    std::uint16_t dsize = 4096;
    benchmark::DoNotOptimize(dcl_implode(read_input, count_output, work.data(), &type, &dsize));
}

void implode_file(benchmark::State& st, const corpus_file& file, std::uint16_t type) {
    const std::string data = load(file.name);
    std::vector<std::uint8_t> work(dcl_implode_work_size);
    for (auto _ : st) implode_once(data, type, work);
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * data.size()));
    const std::size_t optimum = type ? file.optimum_ascii : file.optimum_binary;
    st.counters["size"] = static_cast<double>(output_size);
    st.counters["ratio_to_optimum"] = static_cast<double>(output_size) / static_cast<double>(optimum);
}

// A run over the first `size` bytes of a text file (ASCII mode, dictionary
// 4096), many runs in a row as when an archive takes many small files.
void implode_small(benchmark::State& st, std::size_t size) {
    const std::string data = load("text852.txt").substr(0, size);
    std::vector<std::uint8_t> work(dcl_implode_work_size);
    for (auto _ : st) implode_once(data, 1, work);
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * data.size()));
    st.counters["size"] = static_cast<double>(output_size);
}

const bool registered = [] {
    for (const corpus_file& f : files)
        for (std::uint16_t type : {0, 1})
            benchmark::RegisterBenchmark((std::string("implode/") + f.name + (type ? "/ascii" : "/binary")).c_str(),
                                         [&f, type](benchmark::State& st) { implode_file(st, f, type); })
                ->Unit(benchmark::kMillisecond);
    for (std::size_t size : {64, 256, 1024, 4096})
        benchmark::RegisterBenchmark(("implode_small/" + std::to_string(size)).c_str(),
                                     [size](benchmark::State& st) { implode_small(st, size); })
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
