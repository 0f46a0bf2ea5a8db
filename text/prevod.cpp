// KV_PREVOD: converts a text through one of the four conversion tables, on a
// working copy; a byte without a counterpart in the target page gives the
// text back unconverted.
#include <array>
#include <cstring>

#include "host/extend.h"
#include "text/callables.h"
#include "text/tables.h"
#include "text/walk.h"

namespace text {
namespace {

// A table spread over all 256 byte values, for the walk: the low byte is the
// byte to write (the byte itself below 0x80 and for a blank entry), and
// give_up marks a no-counterpart entry.
constexpr std::uint16_t give_up = 0x100;
using byte_map = std::array<std::uint16_t, 256>;

constexpr byte_map spread(std::int16_t number) {
    const unsigned char* table = prevod_table(number);
    byte_map map{};
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned char e = b < 0x80 ? entry_blank : table[b - 0x80];
        map[b] = e == entry_blank ? b : e == entry_no_counterpart ? (give_up | b) : e;
    }
    return map;
}

constexpr std::array<byte_map, table_count> maps = {spread(1), spread(2), spread(3), spread(4)};

// Replaces the byte at p through map; gives the map's value, with give_up.
inline std::uint16_t replace(unsigned char* p, const byte_map& map) {
    const std::uint16_t v = map[*p];
    *p = static_cast<unsigned char>(v);
    return v;
}

// Converts the first n bytes of s in place; false when one of them has a
// no-counterpart entry (what was written then no longer matters). Words of
// eight bytes below 0x80 are skipped whole.
bool convert(unsigned char* s, std::size_t n, const byte_map& map) {
    std::uint16_t seen = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if ((load_word(s + i) & high_bits) == 0) continue;
        for (std::size_t k = 0; k < 8; ++k) seen |= replace(s + i + k, map);
        if (seen & give_up) return false;
    }
    for (; i < n; ++i) seen |= replace(s + i, map);
    return (seen & give_up) == 0;
}

}  // namespace

// The working copy holds the text and a NUL after it. Only the low 8 bits of
// the table number count; a number outside 1 to 4 selects the empty table,
// whose first byte is its NUL: nothing to convert. Tables 1 to 4 are walked in
// their spread form up to the first NUL or 0xFF or the length. The result is
// the working copy, or the text as passed after a no-counterpart byte.
void kv_prevod() {
    const char* text = param_string(1);
    const auto number = static_cast<std::uint8_t>(param_int(2));
    const unsigned char* table = prevod_table(number);
    const std::uint16_t length = param_string_length(1);
    auto* work = static_cast<unsigned char*>(mem_alloc_or_abort(static_cast<std::uint16_t>(length + 1)));
    work[length] = '\0';
    if (length != 0) std::memcpy(work, text, length);
    bool converted = true;
    if (table[0] != '\0') converted = convert(work, walk_end(work, length), maps[number - 1]);
    return_string(converted ? reinterpret_cast<const char*>(work) : text);
    mem_free(work);
}

}  // namespace text
