// Call frames on the runtime's evaluation stack, and the operations through
// which a native function reads its parameters and sets its result.
#include <cmath>
#include <cstring>

#include "host/detail.h"

namespace {

using host::detail::string_storage;

constexpr std::size_t stack_cells = 4096;
value_cell stack[stack_cells];
std::size_t stack_top = 0;  // first free cell

struct frame {
    value_cell* base = nullptr;  // cell 0: symbol, 1: self, n + 1: parameter n
    std::uint16_t count = 0;
};
frame current;
value_cell result;
bool xsafe_on = false;

// The one way to reach parameter n: its frame cell, or the variable that cell
// refers to when it was passed by reference; null when not passed.
value_cell* param_cell(int n, bool* by_ref = nullptr) {
    if (n < 1 || n > current.count) return nullptr;
    value_cell* c = &current.base[n + 1];
    const bool ref = c->is_reference();
    if (by_ref) *by_ref = ref;
    return ref ? c->value.ref : c;
}

// Gives the cell a string storage of its own when another cell shares it.
void make_private(value_cell& c) {
    auto* s = static_cast<string_storage*>(c.value.store);
    if (s->refs == 1) return;
    auto* copy = string_storage::make(s->bytes, s->length);
    host::detail::release(s);
    c.value.store = copy;
}

int type_code(const value_cell& c) {
    switch (c.type) {
        case type_character:
        case type_memo: return param_character;
        case type_integer:
        case type_double: return param_numeric;
        case type_logical: return param_logical;
        case type_date: return param_date;
        case type_array: return param_array;
        default: return 0;
    }
}

// A double truncated toward zero, then cut to its low 16 bits; 0 when it
// is not finite or its magnitude reaches 2^32.
std::int16_t low16_of(double d) {
    if (!std::isfinite(d) || std::fabs(d) >= 4294967296.0) return 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(d)));
}

}  // namespace

value_cell* frame_base() { return current.base; }
std::uint16_t param_count() { return current.count; }
value_cell* return_cell() { return &result; }

int param_info(int n) {
    if (n == 0) return current.count;
    bool ref = false;
    const value_cell* c = param_cell(n, &ref);
    return c ? type_code(*c) + (ref ? param_by_reference : 0) : 0;
}

char* param_string(int n) {
    bool ref = false;
    value_cell* c = param_cell(n, &ref);
    if (!c || !c->is_character()) return nullptr;
    if (ref || xsafe_on) make_private(*c);
    return static_cast<string_storage*>(c->value.store)->bytes;
}

std::uint16_t param_string_length(int n) {
    const value_cell* c = param_cell(n);
    return c && c->is_character() ? c->length : 0;
}

std::int16_t param_int(int n) {
    const value_cell* c = param_cell(n);
    if (!c) return 0;
    if (c->type == type_integer) return static_cast<std::int16_t>(static_cast<std::uint16_t>(c->value.integer));
    if (c->type == type_double) return low16_of(c->value.number);
    return 0;
}

static void set_result_string(const char* p, std::size_t len) {
    if (len >= string_limit) host::detail::unrecoverable(5305, "Reťazec je príliš dlhý");
    value_cell c;
    c.value.store = string_storage::make(p, static_cast<std::uint16_t>(len));
    c.type = type_character;
    c.length = static_cast<std::uint16_t>(len);
    result = static_cast<value_cell&&>(c);
}

void return_string(const char* s) { set_result_string(s ? s : "", s ? std::strlen(s) : 0); }
void return_counted_string(const char* p, std::uint16_t len) { set_result_string(p ? p : "", p ? len : 0); }
void return_int(std::int16_t v) { result = host::integer(v); }
void return_long(std::int32_t v) { result = host::integer(v); }
void return_logical(int f) { result = host::logical(f != 0); }
void return_nil() {}

int array_fetch(const value_cell* cell, std::uint16_t n, std::uint16_t mask, value_cell* dst) {
    if (!cell || !cell->is_array() || n == 0 || n > host::element_count(*cell)) return 0;
    const auto* a = static_cast<const host::detail::array_storage*>(cell->value.store);
    const value_cell& e = a->elements[n - 1];
    if (mask != 0xFFFF && (e.type & mask) == 0) return 0;
    *dst = e;
    return 1;
}

int array_store(value_cell* cell, std::uint16_t n, value_cell* src) {
    if (!cell || !cell->is_array() || n == 0 || n > host::element_count(*cell)) return 0;
    if (src->type == type_memo) src->type = type_character;
    auto* a = static_cast<host::detail::array_storage*>(cell->value.store);
    a->elements[n - 1] = *src;
    return 1;
}

namespace {

// Pushes a frame for function with self and args and makes it current.
frame push_frame(const symbol& function, const value_cell& self, std::span<const host::argument> args) {
    if (args.size() > 0xFFFF || stack_top + 2 + args.size() > stack_cells)
        throw host::error("the runtime's evaluation stack is full");
    frame outer = current;
    value_cell* base = &stack[stack_top];
    base[0].value.sym = &function;
    base[1] = self;
    for (std::size_t i = 0; i < args.size(); ++i) {
        value_cell& c = base[2 + i];
        if (args[i].variable) {
            c.type = type_ref_local;
            c.value.ref = args[i].variable;
        } else {
            c = args[i].value;
        }
    }
    stack_top += 2 + args.size();
    current = {base, static_cast<std::uint16_t>(args.size())};
    return outer;
}

// Clears the parameter cells of a frame (they give NIL afterwards).
void clear_parameters(const frame& f) {
    for (std::uint16_t i = 0; i < f.count; ++i) f.base[2 + i].clear();
}

void pop_frame(const frame& outer) {
    clear_parameters(current);
    current.base[1].clear();
    current.base[0].value = {};
    stack_top = static_cast<std::size_t>(current.base - stack);
    current = outer;
}

}  // namespace

void enter_application(const symbol& function) {
    // The caller's parameters and result do not survive the call.
    clear_parameters(current);
    result.clear();
    const frame outer = push_frame(function, value_cell{}, {});
    function.entry();
    pop_frame(outer);
    result.clear();
}

namespace host {

namespace detail {

value_cell invoke(const symbol& function, const value_cell& self, std::span<const argument> args) {
    const frame outer = push_frame(function, self, args);
    result.clear();
    function.entry();
    value_cell out = static_cast<value_cell&&>(result);
    pop_frame(outer);
    return out;
}

std::string_view current_callable() {
    return current.base && current.base[0].value.sym ? current.base[0].value.sym->name : std::string_view{};
}

}  // namespace detail

void set_xsafe(bool on) { xsafe_on = on; }
bool xsafe() { return xsafe_on; }

}  // namespace host
