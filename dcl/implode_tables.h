// The encoder's view of the fixed codes: for every literal, length and
// distance the exact bits it is written as (LSB-first, ready for a bit buffer
// that fills from bit 0) and their count, which is also its cost in bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dcl/codes.h"

namespace dcl_implode_tables {

// A run of bits as it enters the bit buffer: `bits` in its low `count` bits.
struct bit_run {
    std::uint32_t bits = 0;
    std::uint8_t count = 0;
};

// Longest match written and largest dictionary.
inline constexpr unsigned max_written_match = 516;
inline constexpr unsigned max_dict = 4096;

// Symbol of the length table that codes length len (2..518).
constexpr unsigned length_symbol(unsigned len) {
    for (unsigned s = 0; s < 16; ++s)
        if (len >= dcl_codes::length_base[s] && len < dcl_codes::length_base[s] + (1u << dcl_codes::length_extra[s]))
            return s;
    return 15;
}

// Flag bit 1, the length's code, then its extra bits; index = length 0..519
// (0 and 1 unused; 519 is the end code's length part).
inline constexpr std::array<bit_run, dcl_codes::end_length + 1> match_head = [] {
    std::array<bit_run, dcl_codes::end_length + 1> t{};
    for (unsigned len = dcl_codes::min_match; len <= dcl_codes::end_length; ++len) {
        const unsigned s = length_symbol(len);
        const unsigned code_len = dcl_codes::length_code.length[s];
        const unsigned extra = len - dcl_codes::length_base[s];
        t[len].bits = 1u | (unsigned{dcl_codes::length_code.lsb[s]} << 1) | (extra << (1 + code_len));
        t[len].count = static_cast<std::uint8_t>(1 + code_len + dcl_codes::length_extra[s]);
    }
    return t;
}();

// Distance d (1..entries) with k low bits: the high part's code, then the k
// low bits of d - 1; index = d.
template <unsigned K, std::size_t Entries>
constexpr std::array<bit_run, Entries + 1> distance_runs() {
    std::array<bit_run, Entries + 1> t{};
    for (unsigned d = 1; d <= Entries; ++d) {
        const unsigned high = (d - 1) >> K;
        const unsigned low = (d - 1) & ((1u << K) - 1);
        const unsigned code_len = dcl_codes::distance_code.length[high];
        t[d].bits = unsigned{dcl_codes::distance_code.lsb[high]} | (low << code_len);
        t[d].count = static_cast<std::uint8_t>(code_len + K);
    }
    return t;
}

// Length-2 matches use k = 2 and so reach 256 back; longer ones use the
// dictionary code as k.
inline constexpr auto distance_k2 = distance_runs<2, 256>();
inline constexpr auto distance_k4 = distance_runs<4, 1024>();
inline constexpr auto distance_k5 = distance_runs<5, 2048>();
inline constexpr auto distance_k6 = distance_runs<6, 4096>();

// Flag bit 0 and the literal: 8 plain bits (binary) or its code (ASCII).
inline constexpr std::array<bit_run, 256> literal_binary = [] {
    std::array<bit_run, 256> t{};
    for (unsigned b = 0; b < 256; ++b) t[b] = {b << 1, 9};
    return t;
}();
inline constexpr std::array<bit_run, 256> literal_ascii = [] {
    std::array<bit_run, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        t[b] = {unsigned{dcl_codes::literal_code.lsb[b]} << 1,
                static_cast<std::uint8_t>(1 + dcl_codes::literal_code.length[b])};
    return t;
}();

// The end code: flag 1, the code of symbol 15, eight 1 bits.
inline constexpr bit_run end_code = match_head[dcl_codes::end_length];

static_assert(end_code.bits == 0xFF01 && end_code.count == 16);
static_assert(match_head[2].count == 4 && match_head[3].count == 3 && match_head[518].count == 16);
static_assert(distance_k6[1].count == 8 && distance_k2[256].count == 10);

}  // namespace dcl_implode_tables
