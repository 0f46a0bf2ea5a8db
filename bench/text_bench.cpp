// Speed of the text callables called by name through the runtime: KV_FKOD on
// a 63000-byte Latin 2 text, KV_PREVOD on a long text and on a short field,
// KV_CHR, and the bare cost of a call by name for comparison.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "host/runtime.h"
#include "text/text.h"
#include "tests/data_file.h"

namespace {

// The first n bytes of the Latin 2 corpus text.
std::string latin2_text(std::size_t n) {
    const std::string all = kv_data::read("corpus/text852.txt");
    if (all.size() < n) throw std::runtime_error("corpus/text852.txt is shorter than the benchmark needs");
    return all.substr(0, n);
}

void registered() {
    static const bool once = (register_text(), host::register_callable("BENCH_NOP", [] {}), true);
    (void)once;
}

void run(benchmark::State& state, const char* name, std::initializer_list<host::argument> args, std::size_t bytes) {
    registered();
    const std::vector<host::argument> list(args);
    for (auto _ : state) {
        value_cell r = host::call(name, list);
        benchmark::DoNotOptimize(r);
    }
    if (bytes != 0) state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void kv_fkod_63000(benchmark::State& state) {
    const value_cell text = host::string(latin2_text(63000));
    run(state, "KV_FKOD", {host::by_value(text)}, 63000);
}
BENCHMARK(kv_fkod_63000);

// The worst case for the word-at-a-time skip: every byte from 0x80 up.
std::string high_bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(0x80 + i % 127);
    return s;
}

void kv_fkod_63000_high(benchmark::State& state) {
    const value_cell text = host::string(high_bytes(63000));
    run(state, "KV_FKOD", {host::by_value(text)}, 63000);
}
BENCHMARK(kv_fkod_63000_high);

// Table 2 converts every national letter to ASCII; table 4 moves the letters
// of the Latin 2 text to their Kamenický codes.
void kv_prevod_60000(benchmark::State& state) {
    const value_cell text = host::string(latin2_text(60000));
    run(state, "KV_PREVOD", {host::by_value(text), host::by_value(host::integer(state.range(0)))}, 60000);
}
BENCHMARK(kv_prevod_60000)->Arg(2)->Arg(4);

void kv_prevod_60000_high(benchmark::State& state) {
    const value_cell text = host::string(high_bytes(60000));
    run(state, "KV_PREVOD", {host::by_value(text), host::by_value(host::integer(1))}, 60000);
}
BENCHMARK(kv_prevod_60000_high);

// "k na a za že a.\r\n sa": one national letter in a 20-byte field.
void kv_prevod_field(benchmark::State& state) {
    const value_cell field = host::string(latin2_text(32).substr(12));
    run(state, "KV_PREVOD", {host::by_value(field), host::by_value(host::integer(2))}, 20);
}
BENCHMARK(kv_prevod_field);

void kv_chr(benchmark::State& state) { run(state, "KV_CHR", {host::by_value(host::integer(65))}, 0); }
BENCHMARK(kv_chr);

// A callable that does nothing: what a call by name costs by itself.
void call_by_name_only(benchmark::State& state) { run(state, "BENCH_NOP", {host::by_value(host::integer(65))}, 0); }
BENCHMARK(call_by_name_only);

}  // namespace
