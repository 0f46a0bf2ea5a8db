// dcl_implode: checks the run's parameters, takes the input in blocks of
// 4096 bytes, has each block parsed and writes its tokens as the implode bit
// stream, handing the output out in pieces of 2048 bytes.
#include <algorithm>
#include <bit>
#include <cstring>

#include "dcl/dcl.h"
#include "dcl/implode_parse.h"
#include "dcl/implode_tables.h"

namespace {

namespace tables = dcl_implode_tables;

constexpr std::size_t block_size = 4096;
constexpr std::size_t piece_size = 2048;
// Work buffer: the previous block (the dictionary) and the current one, with
// slack for the match finder's 8-byte reads (which start at most 2 bytes
// past the block), then the output piece.
constexpr std::size_t window_size = 2 * block_size + 16;
constexpr std::size_t piece_offset = window_size;
constexpr std::size_t piece_slack = 4;  // a word stored across the piece's end
static_assert(piece_offset + piece_size + piece_slack <= dcl_implode_work_size);

// The run under way: its routines, its work buffer, the piece being filled
// and the bits not yet in it. It lives on the caller's stack, so runs side
// by side never share it.
struct run {
    dcl_read_fn read;
    dcl_write_fn write;
    std::uint8_t* window;
    std::uint8_t* piece;
    const tables::bit_run* literal;
    const tables::bit_run* long_distance;
    std::size_t filled = 0;  // complete bytes in the piece
    std::uint64_t bits = 0;  // pending bits, the oldest in bit 0
    unsigned bit_count = 0;

    void write_piece(std::size_t count) {
        auto n = static_cast<std::uint16_t>(count);
        write(piece, &n);
        filled = 0;
    }

    // Writes the full piece; the bytes stored past its end open the next.
    void next_piece() {
        const std::size_t over = filled - piece_size;
        write_piece(piece_size);
        std::memmove(piece, piece + piece_size, over);
        filled = over;
    }

    // Moves the complete bytes of the bit buffer into the piece, writing the
    // piece each time its last byte is complete.
    void flush_bytes() {
        for (; bit_count >= 8; bit_count -= 8, bits >>= 8) {
            piece[filled++] = static_cast<std::uint8_t>(bits);
            if (filled == piece_size) next_piece();
        }
    }

    // Bits go into the piece a 32-bit word at a time, the oldest byte first:
    // one store in place of four byte moves and their tests for a full piece
    // (3 %, more on data that does not compress and so has more bits).
    void put(tables::bit_run r) {
        bits |= std::uint64_t{r.bits} << bit_count;
        bit_count += r.count;
        if (bit_count < 32) return;
        std::uint32_t word = static_cast<std::uint32_t>(bits);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
        std::memcpy(piece + filled, &word, 4);
        filled += 4;
        bits >>= 32;
        bit_count -= 32;
        if (filled >= piece_size) next_piece();
    }

    void put_tokens(const std::uint8_t* block, const dcl_implode_parse::token* t, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            if (t[k].length == 1) {
                put(literal[*block]);
            } else {
                put(tables::match_head[t[k].length]);
                put(t[k].length == 2 ? tables::distance_k2[t[k].distance] : long_distance[t[k].distance]);
            }
            block += t[k].length;
        }
    }

    // Fills the current block (after the bytes it holds) until it is full or a
    // delivery of 0 ends the input; gives false when the input has ended.
    bool fill_block(std::size_t& held) {
        while (held < block_size) {
            const auto wanted = static_cast<std::uint16_t>(block_size - held);
            std::uint16_t count = wanted;
            const std::uint16_t got = read(window + block_size + held, &count);
            if (got == 0) return false;
            held += std::min(got, wanted);
        }
        return true;
    }

    // The end code, the last partial byte with its unused bits zero, and the
    // last piece (possibly empty).
    void finish() {
        put(tables::end_code);
        flush_bytes();
        if (bit_count > 0) piece[filled++] = static_cast<std::uint8_t>(bits);
        write_piece(filled);
    }
};

unsigned dictionary_bits(std::uint16_t dsize) {
    return dsize == 1024 ? 4 : dsize == 2048 ? 5 : dsize == 4096 ? 6 : 0;
}

}  // namespace

std::uint16_t dcl_implode(dcl_read_fn read, dcl_write_fn write, std::uint8_t* work, std::uint16_t* type,
                          std::uint16_t* dsize) {
    const unsigned dict_bits = dictionary_bits(*dsize);
    if (dict_bits == 0) return 1;
    const std::uint16_t mode = *type;
    if (mode > 1) return 2;

    run state{read,
              write,
              work,
              work + piece_offset,
              mode ? tables::literal_ascii.data() : tables::literal_binary.data(),
              dict_bits == 4   ? tables::distance_k4.data()
              : dict_bits == 5 ? tables::distance_k5.data()
                               : tables::distance_k6.data()};
    state.piece[state.filled++] = static_cast<std::uint8_t>(mode);
    state.piece[state.filled++] = static_cast<std::uint8_t>(dict_bits);
    const dcl_implode_parse::state_lease lease;
    dcl_implode_parse::state& parser = lease.get();
    dcl_implode_parse::start(parser, dict_bits, mode == 1);

    std::size_t history_start = block_size;  // no dictionary before the first block
    for (;;) {
        std::size_t held = 0;
        const bool more = state.fill_block(held);
        if (held > 0) {
            const std::size_t count = dcl_implode_parse::parse(parser, state.window, history_start, block_size, held);
            state.put_tokens(state.window + block_size, dcl_implode_parse::tokens(parser), count);
            // put() moves whole words only; the bytes the block completed
            // go into the piece now, so that a piece they fill is written
            // before the next read.
            state.flush_bytes();
        }
        if (!more) break;
        std::memcpy(state.window, state.window + block_size, block_size);
        history_start = 0;
    }
    state.finish();
    return 0;
}
