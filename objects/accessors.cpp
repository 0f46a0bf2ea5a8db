// The 100 numbered accessors: one getter and one setter for each of slots 1
// to 50, each a template instance carrying its slot number, and the table of
// their callable names through which register_objects enters them.
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "host/runtime.h"
#include "objects/ivar.h"
#include "objects/objects.h"

namespace {

constexpr std::uint16_t last_slot = 50;

template <std::uint16_t n>
void getter() {
    ivar_fetch(n);
}

template <std::uint16_t n>
void setter() {
    ivar_assign(n);
}

// A callable name (at most 10 significant characters) with its entry.
struct accessor {
    char name[11]{};
    std::size_t length = 0;
    native_fn entry = nullptr;
    constexpr std::string_view view() const { return {name, length}; }
};

// The stem followed by n in two digits with a leading zero.
constexpr accessor make_accessor(std::string_view stem, std::uint16_t n, native_fn entry) {
    accessor a;
    for (char c : stem) a.name[a.length++] = c;
    a.name[a.length++] = static_cast<char>('0' + n / 10);
    a.name[a.length++] = static_cast<char>('0' + n % 10);
    a.entry = entry;
    return a;
}

template <std::uint16_t... i>
constexpr auto make_table(std::integer_sequence<std::uint16_t, i...>) {
    return std::array<accessor, 2 * sizeof...(i)>{make_accessor("__IVAR", i + 1, getter<i + 1>)...,
                                                  make_accessor("__SIVAR", i + 1, setter<i + 1>)...};
}

constexpr auto accessors = make_table(std::make_integer_sequence<std::uint16_t, last_slot>{});

static_assert(accessors.front().view() == "__IVAR01");
static_assert(accessors[last_slot - 1].view() == "__IVAR50");
static_assert(accessors[last_slot].view() == "__SIVAR01");
static_assert(accessors.back().view() == "__SIVAR50");

}  // namespace

void register_objects() {
    for (const accessor& a : accessors) host::register_callable(a.view(), a.entry);
}
