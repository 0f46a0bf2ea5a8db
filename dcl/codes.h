// The implode format's three fixed prefix codes (literal, length, distance),
// built at compile time from their code lengths, and the length symbols'
// bases and extra bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dcl_codes {

// Code lengths of the 256 literal bytes in ASCII mode.
inline constexpr std::array<std::uint8_t, 256> literal_lengths = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12,  // 00
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,  // 10
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,   // 20
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11,  // 30
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,   // 40
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,   // 50
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,   // 60
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12,  // 70
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 80
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 90
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // A0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // B0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // C0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // D0
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,  // E0
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // F0
};

// Length symbols 0..15: code length, base length and number of extra bits.
inline constexpr std::array<std::uint8_t, 16> length_lengths = {2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
inline constexpr std::array<std::uint16_t, 16> length_base = {3,  2,  4,  5,  6,  7,   8,   9,
                                                              10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr std::array<std::uint8_t, 16> length_extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

// Distance symbols 0..63 (the high part of distance - 1).
inline constexpr std::array<std::uint8_t, 64> distance_lengths = [] {
    std::array<std::uint8_t, 64> n{};
    for (std::size_t s = 0; s < 64; ++s)
        n[s] = s == 0 ? 2 : s <= 2 ? 4 : s <= 6 ? 5 : s <= 21 ? 6 : s <= 47 ? 7 : 8;
    return n;
}();

// Matches are 2..518 bytes; the length 519 is the end code.
inline constexpr unsigned min_match = 2;
inline constexpr unsigned max_match = 518;
inline constexpr unsigned end_length = 519;

// One prefix code: for each symbol its length in bits, the code as written
// (leftmost bit first, i.e. most significant first in `msb`), and the same
// bits reversed (`lsb`), ready for a bit buffer that fills from bit 0.
template <std::size_t N>
struct prefix_code {
    std::array<std::uint8_t, N> length{};
    std::array<std::uint16_t, N> msb{};
    std::array<std::uint16_t, N> lsb{};
};

// The format's rule: order the symbols by code length, then by value; the
// first gets all 1 bits; each next one of the same length the previous code
// minus one; on a step to a longer length, the previous code minus one with
// 1 bits appended up to the new length.
template <std::size_t N>
constexpr prefix_code<N> build_code(const std::array<std::uint8_t, N>& lengths) {
    prefix_code<N> c{};
    c.length = lengths;
    unsigned prev_len = 0;
    unsigned code = 0;
    bool first = true;
    for (unsigned len = 1; len <= 16; ++len) {
        for (std::size_t s = 0; s < N; ++s) {
            if (lengths[s] != len) continue;
            if (first) {
                code = (1u << len) - 1;
                first = false;
            } else {
                code -= 1;
                for (unsigned l = prev_len; l < len; ++l) code = (code << 1) | 1u;
            }
            prev_len = len;
            c.msb[s] = static_cast<std::uint16_t>(code);
            unsigned rev = 0;
            for (unsigned b = 0; b < len; ++b) rev |= ((code >> b) & 1u) << (len - 1 - b);
            c.lsb[s] = static_cast<std::uint16_t>(rev);
        }
    }
    return c;
}

inline constexpr auto literal_code = build_code(literal_lengths);
inline constexpr auto length_code = build_code(length_lengths);
inline constexpr auto distance_code = build_code(distance_lengths);

static_assert(length_code.msb[0] == 0b11 && length_code.msb[1] == 0b101 && length_code.msb[4] == 0b0101);
static_assert(length_code.msb[15] == 0 && length_code.length[15] == 7);

}  // namespace dcl_codes
