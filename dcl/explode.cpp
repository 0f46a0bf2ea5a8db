// The decoder: expands an implode stream through the caller's read and write
// routines, keeping the whole state of the run in the caller's work buffer.
//
// Work buffer layout (12574 bytes):
//   [0, 2048)        input: the bytes of the latest delivery
//   [2048, 10774)    window: 4096 bytes of history (zero at the start, so a
//                    distance reaching before the first byte gives 0x00),
//                    then the piece being built (4096 bytes), then room for
//                    one match running past the piece (518) and for the
//                    16-byte copies overshooting a match's end (16)
//   [10774, 12574)   the decoder's own state, at the first aligned address
// When the piece is full it is written from one contiguous region, then the
// piece becomes the history and whatever ran past it starts the next piece.
//
// The decoder holds the next 8 bits of input in advance: it takes the bits of
// a token only together with the 8 bits that follow them, and asks for input
// only when it needs a byte it does not have. While 8 or more bytes of the
// delivery are left, a 64-bit refill holds enough bits for a whole token and
// its 8 bits ahead, so the fast loop decodes without any checks; near the end
// of a delivery the careful path takes one byte at a time, exactly as needed.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "dcl/codes.h"
#include "dcl/dcl.h"

namespace {

constexpr std::size_t input_size = 2048;
constexpr std::size_t history_size = 4096;
constexpr std::size_t piece_size = 4096;
constexpr std::size_t copy_overshoot = 16;
constexpr std::size_t piece_start = history_size;             // in the window
constexpr std::size_t piece_end = history_size + piece_size;  // in the window
constexpr std::size_t window_offset = input_size;
constexpr std::size_t window_size = piece_end + dcl_codes::max_match + copy_overshoot;
constexpr std::size_t state_offset = window_offset + window_size;
static_assert(state_offset == 10774, "the layout above");
constexpr unsigned lookahead = 8;  // bits held beyond those taken
// Flag, length code and extra bits, distance code and low bits.
constexpr unsigned longest_token = 1 + 7 + 8 + 8 + 6;

// ---- Decoding tables, indexed by the next bits of input (first bit lowest).

struct code_entry {
    std::uint8_t symbol;
    std::uint8_t bits;  // length of the code
};

// For every pattern of `Width` bits, the symbol whose code begins it. The
// codes are complete, so every entry is filled.
template <std::size_t Width, std::size_t N>
constexpr std::array<code_entry, std::size_t{1} << Width> decoding_table(const dcl_codes::prefix_code<N>& code) {
    std::array<code_entry, std::size_t{1} << Width> table{};
    for (std::size_t s = 0; s < N; ++s) {
        const unsigned len = code.length[s];
        for (std::size_t high = 0; high < (std::size_t{1} << (Width - len)); ++high)
            table[code.lsb[s] | (high << len)] = {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(len)};
    }
    return table;
}

constexpr unsigned literal_width = 13;
constexpr unsigned length_width = 7;
constexpr unsigned distance_width = 8;
constexpr auto literal_table = decoding_table<literal_width>(dcl_codes::literal_code);
constexpr auto distance_table = decoding_table<distance_width>(dcl_codes::distance_code);

// A length code with what follows from its symbol.
struct length_entry {
    std::uint16_t base;
    std::uint8_t bits;   // length of the code
    std::uint8_t extra;  // number of extra bits after it
};

constexpr auto length_table = [] {
    constexpr auto symbols = decoding_table<length_width>(dcl_codes::length_code);
    std::array<length_entry, symbols.size()> table{};
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const unsigned s = symbols[i].symbol;
        table[i] = {dcl_codes::length_base[s], symbols[i].bits, dcl_codes::length_extra[s]};
    }
    return table;
}();

static_assert(literal_table[0b1111].symbol == ' ' && literal_table[0b1111].bits == 4);
static_assert(length_table[0b11].base == 3 && length_table[0].base == 264 && length_table[0].extra == 8);
static_assert(distance_table[0b11].symbol == 0 && distance_table[0].symbol == 63);

constexpr std::uint64_t low_bits(unsigned n) { return (std::uint64_t{1} << n) - 1; }

// ---- State of a run.

struct decoder {
    dcl_read_fn read;
    dcl_write_fn write;
    std::uint8_t* input;   // the input buffer
    std::uint8_t* window;  // history, piece and overrun
    const std::uint8_t* in;      // next byte of the delivery
    const std::uint8_t* in_end;  // end of the delivery
    std::uint64_t bits;          // bits held, the next one lowest
    unsigned held;               // number of bits in `bits` that are input
    std::size_t pos;             // where the next byte goes in the window
    unsigned dict_bits;          // 4, 5 or 6
    bool ascii;
};

static_assert(state_offset + sizeof(decoder) + alignof(decoder) <= dcl_explode_work_size);

// How a token ended.
enum class outcome { token, stream_end, input_end, input_end_in_distance };

// ---- Input.

// Asks for the next delivery; false when the input has ended.
bool next_delivery(decoder& d) {
    std::uint16_t count = input_size;
    const std::size_t got = std::min<std::size_t>(d.read(d.input, &count), input_size);
    d.in = d.input;
    d.in_end = d.input + got;
    return got != 0;
}

// Takes one more byte into the bit buffer; false when the input has ended.
bool pull_byte(decoder& d) {
    if (d.in == d.in_end && !next_delivery(d)) return false;
    d.bits |= std::uint64_t{*d.in++} << d.held;
    d.held += 8;
    return true;
}

void drop(decoder& d, unsigned n) {
    d.bits >>= n;
    d.held -= n;
}

// Takes an n-bit plain number once n + 8 bits are held.
bool take_bits(decoder& d, unsigned n, unsigned& value) {
    while (d.held < n + lookahead)
        if (!pull_byte(d)) return false;
    value = static_cast<unsigned>(d.bits & low_bits(n));
    drop(d, n);
    return true;
}

// Takes a code once it and the 8 bits after it are held. An entry found with
// fewer bits held than it needs may be wrong, but then more input is needed
// anyway; an entry that fits in the bits held is the code itself.
template <std::size_t Size, typename Entry>
bool take_code(decoder& d, const std::array<Entry, Size>& table, Entry& entry) {
    for (;;) {
        entry = table[d.bits & (Size - 1)];
        if (entry.bits + lookahead <= d.held) break;
        if (!pull_byte(d)) return false;
    }
    drop(d, entry.bits);
    return true;
}

// ---- Output.

void write_piece(decoder& d, std::size_t size) {
    std::uint16_t count = static_cast<std::uint16_t>(size);
    d.write(d.window + piece_start, &count);
}

// Writes the full piece; it becomes the history, and what ran past it moves
// to the start of the next piece.
void flush_piece(decoder& d) {
    write_piece(d, piece_size);
    std::memmove(d.window, d.window + piece_start, d.pos - piece_start);
    d.pos -= piece_size;
}

// Copies a match forward, byte i from byte i - distance, in blocks wherever
// the distance allows: 16 bytes from a distance of 16, 8 from 8, a repeated
// byte from 1. A block may write up to 15 bytes past the match (the window
// leaves room for them); they are overwritten before they are output.
inline void copy_match(std::uint8_t* dst, std::size_t distance, std::size_t length) {
    const std::uint8_t* src = dst - distance;
    std::uint8_t* const end = dst + length;
    if (distance >= 16) {
        do {
            std::memcpy(dst, src, 16);
            dst += 16;
            src += 16;
        } while (dst < end);
    } else if (distance == 1) {
        const std::uint64_t repeated = 0x0101010101010101u * *src;
        do {
            std::memcpy(dst, &repeated, 8);
            std::memcpy(dst + 8, &repeated, 8);
            dst += 16;
        } while (dst < end);
    } else if (distance >= 8) {
        do {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        } while (dst < end);
    } else {
        do *dst++ = *src++;
        while (dst < end);
    }
}

// ---- The careful path: one token, taking input byte by byte as needed.

bool take_literal(decoder& d, unsigned& byte) {
    if (!d.ascii) return take_bits(d, 8, byte);
    code_entry e;
    if (!take_code(d, literal_table, e)) return false;
    byte = e.symbol;
    return true;
}

bool take_length(decoder& d, unsigned& length) {
    length_entry e;
    unsigned extra = 0;
    if (!take_code(d, length_table, e) || !take_bits(d, e.extra, extra)) return false;
    length = e.base + extra;
    return true;
}

// The distance of a match: the high part's code, then its low bits (2 for a
// match of length 2, else the dictionary code).
bool take_distance(decoder& d, unsigned length, unsigned& distance) {
    const unsigned k = length == dcl_codes::min_match ? 2 : d.dict_bits;
    code_entry e;
    unsigned low = 0;
    if (!take_code(d, distance_table, e) || !take_bits(d, k, low)) return false;
    distance = ((unsigned{e.symbol} << k) | low) + 1;
    return true;
}

outcome careful_token(decoder& d) {
    unsigned flag = 0;
    if (!take_bits(d, 1, flag)) return outcome::input_end;
    if (flag == 0) {
        unsigned byte = 0;
        if (!take_literal(d, byte)) return outcome::input_end;
        d.window[d.pos++] = static_cast<std::uint8_t>(byte);
        return outcome::token;
    }
    unsigned length = 0;
    unsigned distance = 0;
    if (!take_length(d, length)) return outcome::input_end;
    if (length == dcl_codes::end_length) return outcome::stream_end;
    if (!take_distance(d, length, distance)) return outcome::input_end_in_distance;
    copy_match(d.window + d.pos, distance, length);
    d.pos += length;
    return outcome::token;
}

// ---- The fast path: whole tokens while 8 or more bytes of the delivery are
// left. Returns true at the end code, false when the delivery runs low.

template <bool Ascii>
bool fast_tokens(decoder& d) {
    std::uint64_t bits = d.bits;
    unsigned held = d.held;
    const std::uint8_t* in = d.in;
    const std::uint8_t* const in_end = d.in_end;
    std::uint8_t* const window = d.window;
    std::size_t pos = d.pos;
    const unsigned dict_bits = d.dict_bits;
    bool stream_end = false;

    while (in_end - in >= 8) {
        // Unless the bits held already cover the longest token and the 8
        // after it, take whole bytes up to 56 bits or more.
        if (held < longest_token + lookahead) {
            std::uint64_t next;
            std::memcpy(&next, in, 8);
            bits |= next << held;
            in += (63 - held) >> 3;
            held |= 56;
        }

        if ((bits & 1) == 0) {
            unsigned byte;
            unsigned used;
            if constexpr (Ascii) {
                const code_entry e = literal_table[(bits >> 1) & low_bits(literal_width)];
                byte = e.symbol;
                used = 1 + e.bits;
            } else {
                byte = static_cast<unsigned>((bits >> 1) & 0xFF);
                used = 9;
            }
            bits >>= used;
            held -= used;
            window[pos++] = static_cast<std::uint8_t>(byte);
        } else {
            const length_entry le = length_table[(bits >> 1) & low_bits(length_width)];
            bits >>= 1 + le.bits;
            const unsigned length = le.base + static_cast<unsigned>(bits & low_bits(le.extra));
            bits >>= le.extra;
            held -= 1 + le.bits + le.extra;
            if (length == dcl_codes::end_length) {
                stream_end = true;
                break;
            }
            const unsigned k = length == dcl_codes::min_match ? 2 : dict_bits;
            const code_entry de = distance_table[bits & low_bits(distance_width)];
            bits >>= de.bits;
            const unsigned distance = ((unsigned{de.symbol} << k) | static_cast<unsigned>(bits & low_bits(k))) + 1;
            bits >>= k;
            held -= de.bits + k;
            copy_match(window + pos, distance, length);
            pos += length;
        }
        if (pos >= piece_end) {
            d.pos = pos;
            flush_piece(d);
            pos = d.pos;
        }
    }
    d.bits = bits;
    d.held = held;
    d.in = in;
    d.pos = pos;
    return stream_end;
}

// Decodes tokens until the end code or the end of the input; gives the result.
template <bool Ascii>
std::uint16_t decode(decoder& d) {
    for (;;) {
        if (fast_tokens<Ascii>(d)) return 0;
        const outcome o = careful_token(d);
        if (o == outcome::stream_end || o == outcome::input_end) return 0;
        if (o == outcome::input_end_in_distance) return 4;
        if (d.pos >= piece_end) flush_piece(d);
    }
}

// Checks the header of the first delivery: 0 when it is accepted.
std::uint16_t check_header(const std::uint8_t* input, std::size_t got) {
    if (got < 5) return 3;
    if (input[1] < 4 || input[1] > 6) return 1;
    if (input[0] > 1) return 2;
    return 0;
}

decoder* place_state(std::uint8_t* work) {
    void* at = work + state_offset;
    std::size_t room = dcl_explode_work_size - state_offset;
    return ::new (std::align(alignof(decoder), sizeof(decoder), at, room)) decoder{};
}

}  // namespace

std::uint16_t dcl_explode(dcl_read_fn read, dcl_write_fn write, std::uint8_t* work) {
    decoder& d = *place_state(work);
    d.read = read;
    d.write = write;
    d.input = work;
    d.window = work + window_offset;
    next_delivery(d);
    if (const std::uint16_t refused = check_header(d.input, static_cast<std::size_t>(d.in_end - d.in))) return refused;
    d.ascii = d.input[0] == 1;
    d.dict_bits = d.input[1];
    d.in += 2;
    std::memset(d.window, 0, history_size);
    d.pos = piece_start;
    const std::uint16_t result = d.ascii ? decode<true>(d) : decode<false>(d);
    write_piece(d, d.pos - piece_start);
    return result;
}
