// dcl_implode as its callers see it: refused parameters, the exact small
// streams, the requests for input and the pieces of output, no heap use, the
// limits that every decoder reads, sizes against the format's optimum on the
// corpus, and round trips through dcl_explode.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "dcl/codes.h"
#include "dcl/dcl.h"
#include "tests/dcl_alloc_guard.h"
#include "tests/dcl_harness.h"
#include "tests/data_file.h"

namespace {

using dcl_harness::script;

struct mode {
    std::uint16_t type;
    std::uint16_t dsize;
};
constexpr mode all_modes[] = {{0, 1024}, {0, 2048}, {0, 4096}, {1, 1024}, {1, 2048}, {1, 4096}};

std::string bytes(std::initializer_list<unsigned> list) {
    std::string s;
    for (unsigned b : list) s += static_cast<char>(b);
    return s;
}

std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

std::string corpus(const std::string& name) { return kv_data::read("corpus/" + name); }

// ---- refusals -------------------------------------------------------------

TEST(implode, refused_parameters_call_no_routine) {
    struct refusal {
        std::uint16_t dsize;
        std::uint16_t type;
        std::uint16_t result;
    };
    // The dictionary size is tested first; the mode as a whole 16-bit value.
    constexpr refusal cases[] = {{1000, 0, 1}, {0xFFFF, 0, 1}, {0, 0, 1},      {8192, 1, 1},
                                 {1000, 2, 1}, {4096, 2, 2},   {4096, 256, 2}, {2048, 0xFFFF, 2}};
    for (const refusal& c : cases) {
        script s;
        s.input = "data";
        EXPECT_EQ(dcl_harness::implode(s, c.type, c.dsize), c.result) << c.dsize << " " << c.type;
        EXPECT_TRUE(s.requests.empty());
        EXPECT_TRUE(s.pieces.empty());
    }
}

// ---- exact streams --------------------------------------------------------

TEST(implode, small_inputs_give_the_known_streams) {
    EXPECT_EQ(dcl_harness::compress(" ", 1, 4096), bytes({0x01, 0x06, 0x3E, 0xE0, 0x1F}));
    EXPECT_EQ(dcl_harness::compress("A", 0, 4096), bytes({0x00, 0x06, 0x82, 0x02, 0xFE, 0x01}));
}

TEST(implode, empty_input_is_header_and_end_code_in_one_write) {
    for (const mode& m : all_modes) {
        script s;
        EXPECT_EQ(dcl_harness::implode(s, m.type, m.dsize), 0);
        const unsigned code = m.dsize == 1024 ? 4 : m.dsize == 2048 ? 5 : 6;
        EXPECT_EQ(s.requests, std::vector<std::uint16_t>{4096});
        ASSERT_EQ(s.pieces.size(), 1u);
        EXPECT_EQ(s.pieces[0], bytes({m.type, code, 0x01, 0xFF}));
    }
}

// ---- input requests -------------------------------------------------------

TEST(implode, full_deliveries_are_asked_for_block_by_block) {
    script s;
    s.input = random_bytes(10000, 1);
    dcl_harness::implode(s, 0, 4096);
    EXPECT_EQ(s.requests, (std::vector<std::uint16_t>{4096, 4096, 4096, 2288}));
    EXPECT_EQ(s.deliveries, (std::vector<std::uint16_t>{4096, 4096, 1808, 0}));
}

TEST(implode, short_deliveries_are_asked_for_the_rest_of_the_block) {
    script s;
    s.input = random_bytes(5000, 2);
    s.max_delivery = 100;
    dcl_harness::implode(s, 1, 2048);
    std::vector<std::uint16_t> expected;
    for (int held = 0; held < 4096; held += 100) expected.push_back(static_cast<std::uint16_t>(4096 - held));
    for (int held = 0; held < 904; held += 100) expected.push_back(static_cast<std::uint16_t>(4096 - held));
    expected.push_back(4096 - 904);  // answered with 0: the input has ended
    EXPECT_EQ(s.requests, expected);
    EXPECT_EQ(s.output(), dcl_harness::compress(s.input, 1, 2048));  // deliveries do not change the stream
}

// ---- output pieces --------------------------------------------------------

// Incompressible input whose stream (binary mode) has the given size and a
// last byte that the end code fills completely or only partly; searched over
// input lengths near 8/9 of the size, for a few random inputs.
std::string input_for_stream(std::size_t size, bool full_last_byte) {
    for (unsigned seed = 10; seed < 100; ++seed) {
        const std::string pool = random_bytes(size, seed);
        for (std::size_t n = size * 8 / 9 - 40; n < size * 8 / 9 + 40; ++n) {
            const std::string stream = dcl_harness::compress(pool.substr(0, n), 0, 4096);
            // The end code ends in eight 1 bits, and unused bits are zero.
            if (stream.size() == size && ((static_cast<unsigned char>(stream.back()) == 0xFF) == full_last_byte))
                return pool.substr(0, n);
        }
    }
    ADD_FAILURE() << "no input gives a stream of " << size << " bytes";
    return {};
}

TEST(implode, output_goes_out_in_pieces_of_2048) {
    struct piece_case {
        std::size_t stream;
        bool full_last_byte;
        std::vector<std::size_t> pieces;
    };
    const piece_case cases[] = {
        {5000, false, {2048, 2048, 904}},
        {4096, true, {2048, 2048, 0}},  // the end code completed the second piece
        {4096, false, {2048, 2048}},    // the last byte is partial: no full piece before the end
        {2048, true, {2048, 0}},
    };
    for (const piece_case& c : cases) {
        script s;
        s.input = input_for_stream(c.stream, c.full_last_byte);
        dcl_harness::implode(s, 0, 4096);
        EXPECT_EQ(s.piece_sizes(), c.pieces) << c.stream << (c.full_last_byte ? " full" : " partial");
        ASSERT_FALSE(s.pieces.empty());
        EXPECT_EQ(s.pieces[0].substr(0, 2), bytes({0, 6}));
    }
}

// Reads and writes interleave: each piece goes out when it is full, before
// input beyond the block that filled it is asked for.
struct event_log {
    std::string input;
    std::size_t position = 0;
    std::vector<char> events;  // 'r' per read, 'w' per write
};
event_log* log_under_way = nullptr;

std::uint16_t logging_read(std::uint8_t* buffer, std::uint16_t* count) {
    event_log& l = *log_under_way;
    l.events.push_back('r');
    const std::size_t n = std::min<std::size_t>(*count, l.input.size() - l.position);
    std::memcpy(buffer, l.input.data() + l.position, n);
    l.position += n;
    return static_cast<std::uint16_t>(n);
}
void logging_write(std::uint8_t*, std::uint16_t*) { log_under_way->events.push_back('w'); }

// Compresses input in binary mode, dictionary 4096, and gives the order of
// reads and writes.
std::string implode_events(const std::string& input) {
    event_log l;
    l.input = input;
    log_under_way = &l;
    std::vector<std::uint8_t> work(dcl_implode_work_size);
    std::uint16_t type = 0;
    std::uint16_t dsize = 4096;
    EXPECT_EQ(dcl_implode(logging_read, logging_write, work.data(), &type, &dsize), 0);
    log_under_way = nullptr;
    return {l.events.begin(), l.events.end()};
}

TEST(implode, pieces_are_written_as_soon_as_they_are_full) {
    // 4608+ bytes per block: two pieces after the first block, two or three
    // after the second, and so on; the last read gets 0.
    const std::string order = implode_events(random_bytes(3 * 4096, 4));
    EXPECT_EQ(order.substr(0, 4), "rwwr");
}

// Complete stream bytes (header included) once the first `blocks` blocks
// of input are coded: the stream of that prefix less its end code. The
// prefix's blocks are parsed as in the whole input, and its stream ends in
// the end code's eight 1 bits, so its last byte is full exactly when its
// top bit is set.
std::size_t complete_bytes_after(const std::string& input, std::size_t blocks) {
    const std::string stream = dcl_harness::compress(input.substr(0, blocks * 4096), 0, 4096);
    const bool full_last = (static_cast<unsigned char>(stream.back()) & 0x80) != 0;
    return stream.size() - (full_last ? 0 : 1) - 2;
}

// Blocks whose coding ends exactly on a piece boundary: each block is
// random bytes (incompressible) and then zeros, with the random part's
// length searched so that the stream's complete bytes after it are the
// next multiple of 2048. Gives the input and, per block, the complete bytes
// after it.
struct boundary_input {
    std::string input;
    std::vector<std::size_t> complete;
};
boundary_input blocks_ending_on_pieces(std::size_t blocks) {
    boundary_input b;
    for (std::size_t k = 0; k < blocks; ++k) {
        const std::size_t target = (k + 1) * 2048;
        bool found = false;
        for (unsigned seed = 0; seed < 20 && !found; ++seed) {
            for (std::size_t r = 1750; r < 1900 && !found; ++r) {
                const std::string block =
                    random_bytes(r, 100 * seed + static_cast<unsigned>(k)) + std::string(4096 - r, '\0');
                const std::string trial = b.input + block;
                const std::size_t complete = complete_bytes_after(trial, k + 1);
                if (complete != target) continue;
                b.input = trial;
                b.complete.push_back(complete);
                found = true;
            }
        }
        if (!found) ADD_FAILURE() << "no block " << k << " ends on a piece boundary";
    }
    return b;
}

// The pieces a block completes have all gone out by the next read, even when
// the block's last bits complete the piece's last byte.
TEST(implode, a_piece_completed_by_a_block_is_written_before_the_next_read) {
    const boundary_input b = blocks_ending_on_pieces(8);
    // Reads and writes in order: read k + 1 follows the coding of block k.
    std::size_t pieces = 0;
    std::size_t read = 0;
    for (char e : implode_events(b.input)) {
        if (e == 'w') ++pieces;
        if (e != 'r') continue;
        if (read > 0 && read <= b.complete.size()) {
            EXPECT_GE(pieces, b.complete[read - 1] / 2048) << "pieces written before the read after block " << read;
        }
        ++read;
    }
    EXPECT_EQ(read, b.complete.size() + 1);
}

// ---- no heap --------------------------------------------------------------

std::array<std::uint8_t, 200000> quiet_input;
std::size_t quiet_size = 0;
std::size_t quiet_pos = 0;
std::size_t quiet_out = 0;
std::uint16_t quiet_read(std::uint8_t* buffer, std::uint16_t* count) {
    const std::size_t n = std::min<std::size_t>({*count, quiet_size - quiet_pos, 777});
    std::memcpy(buffer, quiet_input.data() + quiet_pos, n);
    quiet_pos += n;
    return static_cast<std::uint16_t>(n);
}
void quiet_write(std::uint8_t*, std::uint16_t* count) { quiet_out += *count; }

TEST(implode, a_run_allocates_nothing) {
    const std::string text = corpus("licences.txt");
    quiet_size = std::min(text.size(), quiet_input.size());
    std::memcpy(quiet_input.data(), text.data(), quiet_size);
    std::vector<std::uint8_t> work(dcl_implode_work_size);
    for (const mode& m : all_modes) {
        quiet_pos = quiet_out = 0;
        std::uint16_t type = m.type;
        std::uint16_t dsize = m.dsize;
        const std::size_t before = dcl_alloc_guard::allocations();
        EXPECT_EQ(dcl_implode(quiet_read, quiet_write, work.data(), &type, &dsize), 0);
        EXPECT_EQ(dcl_alloc_guard::allocations(), before);
        EXPECT_GT(quiet_out, 4u);
    }
}

// ---- the limits every decoder reads ---------------------------------------

// Walks a stream's tokens (codes read bit by bit, as written) and gives the
// longest match, the farthest distance, and the farthest length-2 distance.
struct token_walk {
    unsigned longest = 0;
    unsigned farthest = 0;
    unsigned farthest_pair = 0;
    bool ended = false;
};

struct bit_reader {
    const std::string& s;
    std::size_t bit = 16;
    unsigned get(unsigned n) {  // n plain bits, least significant first
        unsigned v = 0;
        for (unsigned i = 0; i < n; ++i, ++bit)
            v |= ((static_cast<unsigned char>(s.at(bit / 8)) >> (bit % 8)) & 1u) << i;
        return v;
    }
    template <std::size_t N>
    unsigned symbol(const dcl_codes::prefix_code<N>& c) {  // a code, leftmost bit first
        unsigned code = 0;
        for (unsigned len = 1; len <= 16; ++len) {
            code = (code << 1) | get(1);
            for (std::size_t sym = 0; sym < N; ++sym)
                if (c.length[sym] == len && c.msb[sym] == code) return static_cast<unsigned>(sym);
        }
        throw std::runtime_error("no code");
    }
};

token_walk walk(const std::string& stream) {
    token_walk w;
    bit_reader r{stream};
    const bool ascii = stream[0] == 1;
    const unsigned k_long = static_cast<unsigned>(stream[1]);
    while (!w.ended) {
        if (r.get(1) == 0) {
            if (ascii)
                r.symbol(dcl_codes::literal_code);
            else
                r.get(8);
            continue;
        }
        const unsigned sym = r.symbol(dcl_codes::length_code);
        const unsigned len = dcl_codes::length_base[sym] + r.get(dcl_codes::length_extra[sym]);
        if (len == dcl_codes::end_length) {
            w.ended = true;
            break;
        }
        const unsigned k = len == 2 ? 2 : k_long;
        const unsigned high = r.symbol(dcl_codes::distance_code);
        const unsigned d = (high << k | r.get(k)) + 1;
        w.longest = std::max(w.longest, len);
        w.farthest = std::max(w.farthest, d);
        if (len == 2) w.farthest_pair = std::max(w.farthest_pair, d);
    }
    return w;
}

TEST(implode, matches_keep_within_what_every_decoder_reads) {
    for (const mode& m : all_modes) {
        // A run far longer than any match; a random block of the
        // dictionary's size repeated, whose natural match lies one whole
        // dictionary back; one a byte shorter, which can be matched; pairs
        // that recur just past 256 bytes.
        std::string input(20000, 'a');
        const std::string unit = random_bytes(m.dsize, 5);
        for (int i = 0; i < 4; ++i) input += unit;
        const std::string shorter = random_bytes(m.dsize - 1u, 9);
        for (int i = 0; i < 3; ++i) input += shorter;
        const std::string spacer = random_bytes(255, 6);
        for (int i = 0; i < 20; ++i) input += "zq" + spacer;
        const std::string stream = dcl_harness::compress(input, m.type, m.dsize);
        const token_walk w = walk(stream);
        EXPECT_TRUE(w.ended);
        EXPECT_EQ(w.longest, 516u) << m.dsize;
        EXPECT_EQ(w.farthest, m.dsize - 1u);
        EXPECT_LE(w.farthest_pair, 256u);
        EXPECT_EQ(dcl_harness::expand(stream), input);
    }
}

// ---- size against the optimum, and round trips of the corpus --------------

struct corpus_case {
    const char* file;
    std::uint16_t dsize;
    std::size_t binary;  // smallest stream the format allows, binary mode
    std::size_t ascii;   // and ASCII mode
};
constexpr corpus_case optimum[] = {
    {"code.bin", 1024, 224858, 254032},    {"code.bin", 2048, 209992, 234710},
    {"code.bin", 4096, 200907, 222279},    {"faktury.dbf", 1024, 184972, 173189},
    {"faktury.dbf", 2048, 129703, 123543}, {"faktury.dbf", 4096, 93688, 90870},
    {"licences.txt", 1024, 27569, 25452},  {"licences.txt", 2048, 25310, 23773},
    {"licences.txt", 4096, 23287, 22166},  {"random.bin", 1024, 112220, 145074},
    {"random.bin", 2048, 112207, 145053},  {"random.bin", 4096, 112189, 145025},
    {"text852.txt", 1024, 51489, 50560},   {"text852.txt", 2048, 46957, 46386},
    {"text852.txt", 4096, 44906, 44500},
};

TEST(implode, corpus_streams_are_near_the_optimum_and_expand_back) {
    for (const corpus_case& c : optimum) {
        const std::string input = corpus(c.file);
        ASSERT_FALSE(input.empty()) << c.file;
        // At most 1 % above the optimum with the largest dictionary, 2 % else.
        const double bound = c.dsize == 4096 ? 1.01 : 1.02;
        for (std::uint16_t type : {0, 1}) {
            const std::string stream = dcl_harness::compress(input, type, c.dsize);
            const std::size_t best = type ? c.ascii : c.binary;
            EXPECT_GE(stream.size(), best) << c.file;
            EXPECT_LE(static_cast<double>(stream.size()), bound * static_cast<double>(best))
                << c.file << " dict " << c.dsize << " mode " << type;
            EXPECT_TRUE(dcl_harness::expand(stream) == input) << c.file << " dict " << c.dsize << " mode " << type;
        }
    }
}

// ---- round trips ----------------------------------------------------------

TEST(implode, round_trips_in_every_mode) {
    std::string runs;
    for (int i = 0; i < 300; ++i)
        runs += std::string(static_cast<std::size_t>(i * 7 % 600), static_cast<char>('a' + i % 5));
    std::string mixed = corpus("text852.txt").substr(0, 9000) + random_bytes(5000, 7) + std::string(3000, ' ');
    const std::string inputs[] = {"", "x", "ab", std::string(100000, '\0'), runs, random_bytes(30000, 8), mixed};
    for (const mode& m : all_modes) {
        for (const std::string& input : inputs) {
            const std::string stream = dcl_harness::compress(input, m.type, m.dsize);
            std::uint16_t result = 99;
            EXPECT_TRUE(dcl_harness::expand(stream, &result) == input)
                << input.size() << " bytes, mode " << m.type << " dict " << m.dsize;
            EXPECT_EQ(result, input.empty() ? 3 : 0);  // a 4-byte stream is too short for the decoder
        }
    }
}

// Matches of 12 bytes and more are taken at once, unless the next position
// has a longer one: such matches ending right at a block's end or crossing
// it, and a 13-byte match whose next position starts a 40-byte one.
TEST(implode, taken_and_deferred_long_matches_expand_back) {
    std::vector<std::string> inputs;
    for (const std::size_t len : {12, 13, 40, 600}) {
        std::string s = random_bytes(8192 + 400, static_cast<unsigned>(len));
        s.replace(4096 - len, len, s.substr(50, len));
        s.replace(8192 - len / 2, len, s.substr(5000, len));
        inputs.push_back(s);
    }
    const std::string x = random_bytes(40, 11);
    inputs.push_back("Z" + x.substr(0, 12) + random_bytes(30, 12) + x + random_bytes(30, 13) + "Z" + x);
    for (const mode& m : all_modes)
        for (const std::string& input : inputs)
            EXPECT_TRUE(dcl_harness::expand(dcl_harness::compress(input, m.type, m.dsize)) == input)
                << input.size() << " bytes, mode " << m.type << " dict " << m.dsize;
}

TEST(implode, one_byte_deliveries_give_the_same_stream) {
    const std::string input = corpus("faktury.dbf").substr(0, 12000);
    script s;
    s.input = input;
    s.max_delivery = 1;
    dcl_harness::implode(s, 1, 4096);
    EXPECT_EQ(s.output(), dcl_harness::compress(input, 1, 4096));
    EXPECT_TRUE(dcl_harness::expand(s.output()) == input);
}

}  // namespace
