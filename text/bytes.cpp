// KV_CHR, CHN and STRREPL: small functions on the bytes of a string, with no
// code page; CHN and STRREPL write into their string parameters in place.
#include <algorithm>
#include <cstdint>

#include "host/extend.h"
#include "text/callables.h"

namespace text {

// The code's low byte as a string; a low byte of 0 gives the empty string.
void kv_chr() {
    const std::int16_t code = param_int(1);
    const char buffer[2] = {static_cast<char>(code & 0xFF), '\0'};
    return_string(buffer);
}

namespace {

// Writes the decimal text of h (0 to 15) over the start of s, NUL-ended.
// For h of 10 or more s[1] was at least 0xA0, so s has two characters and
// s[2] is a character or the terminating NUL.
void write_decimal(char* s, unsigned h) {
    if (h < 10) {
        s[0] = static_cast<char>('0' + h);
        s[1] = '\0';
    } else {
        s[0] = '1';
        s[1] = static_cast<char>('0' + (h - 10));
        s[2] = '\0';
    }
}

}  // namespace

// The high nibble of the second byte (the terminating NUL of a one-character
// string), as decimal text written over the start of the string and given as
// the result. An empty string has no second byte: it gives "" and nothing is
// read or written; a parameter that is not a string gives "".
void chn() {
    char* s = param_string(1);
    if (s != nullptr && param_string_length(1) != 0)
        write_decimal(s, static_cast<unsigned char>(s[1]) >> 4);
    return_string(s);
}

namespace {

// How many bytes from offset `from` on lie within the first `size` bytes.
std::size_t room(std::size_t size, std::size_t from) { return from < size ? size - from : 0; }

}  // namespace

// Copies count bytes from the source at position b into the target at
// position a (positions from 1, unsigned 16-bit; the count signed 16-bit, so
// 0 or less copies nothing), forward one byte at a time, so that a target
// range starting after an overlapping source range repeats bytes already
// written. The copy stops at the first byte whose target offset lies outside
// the target's characters or whose source offset lies outside the source's
// characters and its terminating NUL: a position of 0, a position past the
// end or a count too large copies only the bytes before that point, and the
// target's terminating NUL is never written.
void strrepl() {
    char* target = param_string(1);
    const auto a = static_cast<std::uint16_t>(param_int(2));
    const char* source = param_string(3);
    const auto b = static_cast<std::uint16_t>(param_int(4));
    const std::int16_t n = param_int(5);
    if (n > 0 && target != nullptr && source != nullptr && a != 0 && b != 0) {
        const std::size_t count = std::min({static_cast<std::size_t>(n), room(param_string_length(1), a - 1u),
                                            room(param_string_length(3) + 1u, b - 1u)});
        for (std::size_t i = 0; i < count; ++i) target[a - 1u + i] = source[b - 1u + i];
    }
    return_nil();
}

}  // namespace text
