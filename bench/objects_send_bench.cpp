// The cost of one message send to an accessor through the runtime, a getter
// and a setter, beside a plain call of the same accessors by name and by
// symbol, which shows how much of a send is the message lookup.
#include <benchmark/benchmark.h>

#include "host/runtime.h"
#include "objects/objects.h"

namespace {

struct bound_class {
    host::class_handle cls;
    bound_class() {
        register_objects();
        cls = host::define_class("B_SLOTS", 3);
        host::bind_message(cls, "NAME", "__IVAR02");
        host::bind_message(cls, "_NAME", "__SIVAR02");
    }
};

value_cell object_with_name() {
    static const bound_class c;
    value_cell obj = host::make_object(c.cls);
    host::set_element(obj, 2, host::string("Novak"));
    return obj;
}

void send_getter(benchmark::State& state) {
    const value_cell obj = object_with_name();
    for (auto _ : state) benchmark::DoNotOptimize(host::send(obj, "NAME"));
}
BENCHMARK(send_getter);

void send_setter(benchmark::State& state) {
    const value_cell obj = object_with_name();
    const host::argument args[] = {host::by_value(host::string("Horvath"))};
    for (auto _ : state) benchmark::DoNotOptimize(host::send(obj, "_NAME", args));
}
BENCHMARK(send_setter);

void call_getter_by_name(benchmark::State& state) {
    object_with_name();
    for (auto _ : state) benchmark::DoNotOptimize(host::call("__IVAR02"));
}
BENCHMARK(call_getter_by_name);

void call_getter_by_symbol(benchmark::State& state) {
    object_with_name();
    const symbol& getter = *host::find_callable("__IVAR02");
    for (auto _ : state) benchmark::DoNotOptimize(host::call(getter));
}
BENCHMARK(call_getter_by_symbol);

}  // namespace
