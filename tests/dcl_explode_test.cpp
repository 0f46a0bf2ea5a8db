// The decoder: fixture streams, the header's refusals, the traffic with the
// read and write routines, streams cut short and damaged, and allocation.
// Expected results come from a small bit-by-bit model of the format kept here,
// independent of the decoder's tables and of its fast and careful paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dcl/codes.h"
#include "dcl/dcl.h"
#include "tests/dcl_alloc_guard.h"
#include "tests/dcl_harness.h"
#include "tests/data_file.h"

namespace {

std::string fixture(const std::string& name) { return kv_data::read("streams/" + name); }

// ---- A model of the format, one bit at a time.

// (code length, code as written) -> symbol, for one of the three codes.
template <std::size_t N>
std::map<std::pair<unsigned, unsigned>, unsigned> code_map(const dcl_codes::prefix_code<N>& code) {
    std::map<std::pair<unsigned, unsigned>, unsigned> m;
    for (unsigned s = 0; s < N; ++s) m[{code.length[s], code.msb[s]}] = s;
    return m;
}

// One token of a stream: where its bits end, where its length ends (matches),
// and how much output there was before it.
struct token {
    std::size_t end = 0;
    std::optional<std::size_t> length_end;  // matches other than the end code
    std::size_t output_before = 0;
};

// The stream's tokens up to the end code or the first token that the input
// does not hold together with 8 more bits; the bits past the input read as 0.
struct walk {
    std::uint16_t header = 0;  // 0 accepted, else the refusal
    std::vector<token> tokens;
    std::string output;  // of the tokens held whole
};

class walker {
public:
    explicit walker(const std::string& s) : s_(s), bits_(s.size() < 2 ? 0 : 8 * (s.size() - 2)) {}

    walk run() {
        walk w;
        if (s_.size() < 5) w.header = 3;
        else if (s_[1] < 4 || s_[1] > 6) w.header = 1;
        else if (s_[0] != 0 && s_[0] != 1) w.header = 2;
        if (w.header) return w;
        const bool ascii = s_[0] == 1;
        const unsigned dict_bits = static_cast<unsigned>(s_[1]);
        for (;;) {
            token t;
            t.output_before = w.output.size();
            std::string bytes;
            bool end_code = false;
            if (bit() == 0) {
                bytes += static_cast<char>(ascii ? code(literals_) : plain(8));
            } else {
                const unsigned sym = code(lengths_);
                const unsigned length = dcl_codes::length_base[sym] + plain(dcl_codes::length_extra[sym]);
                end_code = length == dcl_codes::end_length;
                if (!end_code) {
                    t.length_end = at_;
                    const unsigned k = length == 2 ? 2 : dict_bits;
                    const unsigned high = code(distances_);
                    const std::size_t distance = ((high << k) | plain(k)) + 1;
                    const std::string& out = w.output;
                    for (std::size_t i = 0; i < length; ++i) {
                        const std::size_t pos = out.size() + i;  // before the bytes of this match
                        if (pos < distance) bytes += '\0';
                        else if (pos - distance >= out.size()) bytes += bytes[pos - distance - out.size()];
                        else bytes += out[pos - distance];
                    }
                }
            }
            t.end = at_;
            w.tokens.push_back(t);
            if (t.end + 8 > bits_ || end_code) return w;
            w.output += bytes;
        }
    }

private:
    unsigned bit() {
        const std::size_t i = at_++;
        return i < bits_ ? (static_cast<unsigned char>(s_[2 + i / 8]) >> (i % 8)) & 1u : 0u;
    }
    unsigned plain(unsigned n) {
        unsigned v = 0;
        for (unsigned i = 0; i < n; ++i) v |= bit() << i;
        return v;
    }
    unsigned code(const std::map<std::pair<unsigned, unsigned>, unsigned>& m) {
        unsigned v = 0;
        for (unsigned len = 1;; ++len) {
            v = (v << 1) | bit();
            if (auto it = m.find({len, v}); it != m.end()) return it->second;
        }
    }

    const std::string& s_;
    std::size_t bits_;
    std::size_t at_ = 0;
    inline static const auto literals_ = code_map(dcl_codes::literal_code);
    inline static const auto lengths_ = code_map(dcl_codes::length_code);
    inline static const auto distances_ = code_map(dcl_codes::distance_code);
};

struct expected {
    std::string output;
    std::uint16_t result = 0;
};

// What the decoder gives when the input holds only the first `bytes` bytes
// of the walked stream: the tokens held with 8 more bits, and result 4 when
// the first token not held is a match whose length is.
expected expect_cut(const walk& w, std::size_t bytes) {
    if (w.header) return {"", w.header};
    if (bytes < 5) return {"", 3};
    const std::size_t bits = 8 * (bytes - 2);
    for (const token& t : w.tokens) {
        if (t.end + 8 <= bits) continue;
        const bool in_distance = t.length_end && *t.length_end + 8 <= bits;
        return {w.output.substr(0, t.output_before), static_cast<std::uint16_t>(in_distance ? 4 : 0)};
    }
    return {w.output, 0};
}

expected expect_whole(const std::string& stream) { return expect_cut(walker(stream).run(), stream.size()); }

// ---- Streams written bit by bit, for cases no fixture shows.

class builder {
public:
    builder(bool ascii, unsigned dict_bits) {
        bytes_ += static_cast<char>(ascii);
        bytes_ += static_cast<char>(dict_bits);
        ascii_ = ascii;
        dict_bits_ = dict_bits;
    }
    builder& literal(unsigned char c) {
        plain(0, 1);
        if (ascii_) code(dcl_codes::literal_code, c);
        else plain(c, 8);
        return *this;
    }
    builder& match(unsigned length, unsigned distance) {
        plain(1, 1);
        unsigned sym = 0;
        while (!(dcl_codes::length_base[sym] <= length &&
                 length < dcl_codes::length_base[sym] + (1u << dcl_codes::length_extra[sym])))
            ++sym;
        code(dcl_codes::length_code, sym);
        plain(length - dcl_codes::length_base[sym], dcl_codes::length_extra[sym]);
        if (length == dcl_codes::end_length) return *this;
        const unsigned k = length == 2 ? 2 : dict_bits_;
        code(dcl_codes::distance_code, (distance - 1) >> k);
        plain(distance - 1, k);
        return *this;
    }
    std::string end() {
        match(dcl_codes::end_length, 0);
        return bytes_;
    }

private:
    void plain(unsigned v, unsigned n) {
        for (unsigned i = 0; i < n; ++i) put((v >> i) & 1u);
    }
    template <std::size_t N>
    void code(const dcl_codes::prefix_code<N>& c, unsigned sym) {
        for (unsigned i = c.length[sym]; i-- > 0;) put((c.msb[sym] >> i) & 1u);
    }
    void put(unsigned b) {
        if (used_ % 8 == 0) bytes_ += '\0';
        bytes_.back() = static_cast<char>(bytes_.back() | (b << (used_ % 8)));
        ++used_;
    }
    std::string bytes_;
    std::size_t used_ = 0;
    bool ascii_;
    unsigned dict_bits_;
};

// A stream of n bytes: 256 distinct literals, then matches 256 back, so that
// copies cross the pieces.
std::string counting_stream(std::size_t n, std::string* plain_text) {
    builder b(false, 6);
    std::string text;
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 256); ++i) {
        b.literal(static_cast<unsigned char>(i));
        text += static_cast<char>(i);
    }
    while (text.size() < n) {
        std::size_t length = std::min<std::size_t>(n - text.size(), 518);
        if (n - text.size() - length == 1) --length;  // leave no single byte
        b.match(static_cast<unsigned>(length), 256);
        for (std::size_t i = 0; i < length; ++i) text += text[text.size() - 256];
    }
    *plain_text = text;
    return b.end();
}

// ---- Checks common to every run.

// Requests of 2048 only; pieces of 4096 but the last one, which is shorter.
void expect_traffic_shape(const dcl_harness::script& s) {
    for (std::uint16_t r : s.requests) EXPECT_EQ(r, 2048u);
    const auto sizes = s.piece_sizes();
    ASSERT_FALSE(sizes.empty());
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 4096u) << "piece " << i;
    EXPECT_LT(sizes.back(), 4096u);
}

struct delivery {
    std::vector<std::size_t> first;  // sizes of the first deliveries
    std::size_t then;                // size of every later one
};

const delivery deliveries[] = {{{}, 2048}, {{}, 7}, {{5}, 1}, {{2047}, 2}, {{100, 3000}, 555}};

dcl_harness::script run(const std::string& input, const delivery& d, std::uint16_t& result) {
    dcl_harness::script s;
    s.input = input;
    s.sizes = d.first;
    s.max_delivery = d.then;
    result = dcl_harness::explode(s);
    return s;
}

// The requests made for a stream of n bytes inside `input`: through the
// delivery that holds the byte after the stream, or, when the input ends
// with the stream, one more that delivers nothing.
std::size_t requests_for(std::size_t n, std::size_t input_size, const delivery& d) {
    std::size_t delivered = 0;
    for (std::size_t call = 1;; ++call) {
        const std::size_t size = call <= d.first.size() ? d.first[call - 1] : d.then;
        const std::size_t got = std::min({size, std::size_t{2048}, input_size - delivered});
        if (got == 0) return call;
        delivered += got;
        if (delivered > n) return call;
    }
}

// ---- Fixture streams.

struct fixture_case {
    const char* stream;
    const char* expansion;
};

const fixture_case fixtures[] = {
    {"aiai.pkc", "aiai.txt"},
    {"sample852-binary-1024.pkc", "sample852.txt"},
    {"sample852-binary-2048.pkc", "sample852.txt"},
    {"sample852-binary-4096.pkc", "sample852.txt"},
    {"sample852-ascii-1024.pkc", "sample852.txt"},
    {"sample852-ascii-2048.pkc", "sample852.txt"},
    {"sample852-ascii-4096.pkc", "sample852.txt"},
    {"records-binary-1024.pkc", "records.bin"},
    {"records-binary-2048.pkc", "records.bin"},
    {"records-binary-4096.pkc", "records.bin"},
    {"records-ascii-1024.pkc", "records.bin"},
    {"records-ascii-2048.pkc", "records.bin"},
    {"records-ascii-4096.pkc", "records.bin"},
    {"limits-binary-1024.pkc", "limits-1024.bin"},
    {"limits-binary-2048.pkc", "limits-2048.bin"},
    {"limits-binary-4096.pkc", "limits-4096.bin"},
};

TEST(explode, aiai_bytes_expand_to_aiai) {
    std::uint16_t result = 9;
    EXPECT_EQ(dcl_harness::expand(std::string("\x00\x04\x82\x24\x25\x8F\x80\x7F", 8), &result), "AIAIAIAIAIAIA");
    EXPECT_EQ(result, 0u);
}

// Every fixture expands to its bytes whatever the deliveries, with or without
// bytes after the stream, and the model of the format agrees.
TEST(explode, fixtures_expand_to_their_bytes_in_any_deliveries) {
    for (const auto& f : fixtures) {
        const std::string stream = fixture(f.stream);
        const std::string bytes = fixture(f.expansion);
        EXPECT_EQ(expect_whole(stream).output, bytes) << f.stream << ": the model";
        for (const auto& d : deliveries) {
            for (const std::string& after : {std::string(), std::string("\xFF\x00\x12", 3)}) {
                SCOPED_TRACE(std::string(f.stream) + ", later deliveries of " + std::to_string(d.then) +
                             ", bytes after: " + std::to_string(after.size()));
                std::uint16_t result = 9;
                const auto s = run(stream + after, d, result);
                EXPECT_EQ(result, 0u);
                EXPECT_TRUE(s.output() == bytes);
                EXPECT_EQ(s.requests.size(), requests_for(stream.size(), stream.size() + after.size(), d));
                expect_traffic_shape(s);
            }
        }
    }
}

// ---- The header.

struct header_case {
    const char* name;
    std::string input;
    std::vector<std::size_t> first;  // first delivery sizes (empty: whole)
    std::uint16_t result;
};

TEST(explode, refused_header_reads_once_and_writes_nothing) {
    const std::string space("\x01\x06\x3E\xE0\x1F", 5);
    const header_case cases[] = {
        {"nothing", "", {}, 3},
        {"empty input's stream, 4 bytes", std::string("\x00\x06\x01\xFF", 4), {}, 3},
        {"a valid stream whose first delivery is 4 bytes", space, {4}, 3},
        {"short and bad in both bytes", std::string("\x07\x09\x01", 3), {}, 3},
        {"dictionary code 7", std::string("\x00\x07\x01\xFF\x00", 5), {}, 1},
        {"dictionary code 3", std::string("\x01\x03\x01\xFF\x00", 5), {}, 1},
        {"literal mode 2", std::string("\x02\x06\x01\xFF\x00", 5), {}, 2},
        {"both bad: dictionary first", std::string("\x02\x07\x01\xFF\x00", 5), {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dcl_harness::script s;
        s.input = c.input;
        s.sizes = c.first;
        EXPECT_EQ(dcl_harness::explode(s), c.result);
        EXPECT_EQ(s.requests, std::vector<std::uint16_t>{2048});
        EXPECT_TRUE(s.pieces.empty());
    }
}

// ---- Small streams and the requests around the stream's end.

struct small_case {
    const char* name;
    std::string input;
    std::vector<std::size_t> first;
    std::string output;
    std::size_t requests;
};

TEST(explode, small_streams_and_the_byte_after_the_stream) {
    const std::string space("\x01\x06\x3E\xE0\x1F", 5);
    const std::string a("\x00\x06\x82\x02\xFE\x01", 6);
    const small_case cases[] = {
        {"space, delivered exactly: asked once more", space, {}, " ", 2},
        {"space and a byte after it: asked once", space + "x", {}, " ", 1},
        {"space and many bytes after it", space + std::string(3000, 'x'), {}, " ", 1},
        {"space, the byte after in a second delivery", space + "x", {5}, " ", 2},
        {"A in binary mode, exactly", a, {}, "A", 2},
        {"A, a delivery of 5 then the last byte", a, {5}, "A", 3},
        {"empty input's stream with a byte after it", std::string("\x00\x06\x01\xFF\x00", 5), {}, "", 1},
        {"end code not on a byte boundary, a byte after", builder(true, 4).literal('q').end() + "z", {}, "q", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dcl_harness::script s;
        s.input = c.input;
        s.sizes = c.first;
        EXPECT_EQ(dcl_harness::explode(s), 0u);
        EXPECT_EQ(s.output(), c.output);
        EXPECT_EQ(s.requests.size(), c.requests);
        EXPECT_EQ(s.pieces.size(), 1u);
        expect_traffic_shape(s);
    }
}

// ---- Pieces of output.

TEST(explode, output_goes_out_in_pieces_of_4096_and_one_last_piece) {
    const std::pair<std::size_t, std::vector<std::size_t>> cases[] = {
        {10000, {4096, 4096, 1808}}, {8192, {4096, 4096, 0}}, {4095, {4095}},
        {4096, {4096, 0}},           {4097, {4096, 1}},       {20000, {4096, 4096, 4096, 4096, 3616}},
    };
    for (const auto& [n, sizes] : cases) {
        SCOPED_TRACE(n);
        std::string text;
        const std::string stream = counting_stream(n, &text);
        for (const auto& d : deliveries) {
            std::uint16_t result = 9;
            const auto s = run(stream, d, result);
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(s.piece_sizes(), sizes);
            EXPECT_TRUE(s.output() == text);
        }
    }
}

// ---- Streams cut short.

// Every cut of a stream gives the model's prefix and result (0 or 4), the
// same for whole deliveries and for small ones, and a prefix of the bytes.
TEST(explode, cut_streams_give_what_was_decoded_before_the_cut) {
    for (const char* name : {"sample852-ascii-4096.pkc", "records-binary-1024.pkc", "limits-binary-2048.pkc"}) {
        const std::string stream = fixture(name);
        const walk w = walker(stream).run();
        std::size_t in_distance = 0;
        for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(cut));
            const expected want = expect_cut(w, cut);
            in_distance += want.result == 4;
            for (const auto& d : {deliveries[0], deliveries[1]}) {
                std::uint16_t result = 9;
                const auto s = run(stream.substr(0, cut), d, result);
                ASSERT_EQ(result, want.result);
                ASSERT_TRUE(s.output() == want.output) << s.output().size() << " bytes, not " << want.output.size();
                if (result != 3) expect_traffic_shape(s);
            }
        }
        EXPECT_GT(in_distance, 0u) << name << ": no cut falls inside a distance";
    }
}

// Cuts of a crafted stream, one byte at a time, in binary mode with dictionary
// 1024: 'A' (bits 0-8), 'B' (9-17), a match of 3 at distance 1 (flag 18,
// length 19-20, distance 21-26), the end code (27-42).
TEST(explode, input_ending_inside_a_distance_gives_4) {
    const std::string stream = builder(false, 4).literal('A').literal('B').match(3, 1).end();
    ASSERT_EQ(stream.size(), 8u);
    const walk w = walker(stream).run();
    ASSERT_EQ(w.tokens.size(), 4u);
    EXPECT_EQ(*w.tokens[2].length_end, 21u);
    const std::tuple<std::size_t, std::uint16_t, std::string> cases[] = {
        {4, 3, ""},        // the header's refusal
        {5, 0, "A"},       // 'B' lacks its 8 bits ahead
        {6, 4, "AB"},      // the length has its 8 bits ahead, the distance not
        {7, 0, "ABBBB"},   // the end code lacks its 8 bits ahead
        {8, 0, "ABBBB"},   // the whole stream, nothing after it
    };
    for (const auto& [cut, result, output] : cases) {
        SCOPED_TRACE(cut);
        std::uint16_t got = 9;
        EXPECT_EQ(dcl_harness::expand(stream.substr(0, cut), &got), output);
        EXPECT_EQ(got, result);
        EXPECT_EQ(expect_cut(w, cut).output, output);
        EXPECT_EQ(expect_cut(w, cut).result, result);
    }
}

// Matches of every copy form the decoder has (a repeated byte, short periods,
// blocks of 8 and 16) at lengths around those block sizes.
TEST(explode, matches_copy_forward_at_every_distance) {
    builder b(false, 6);
    for (unsigned c = 0; c < 40; ++c) b.literal(static_cast<unsigned char>('a' + c % 26 + c / 26));
    for (unsigned distance = 1; distance <= 40; ++distance)
        for (unsigned length : {2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 518u}) b.match(length, distance);
    const std::string stream = b.end();
    const std::string want = expect_whole(stream).output;
    ASSERT_EQ(want.size(), 40u + 40u * (2 + 3 + 7 + 8 + 9 + 15 + 16 + 17 + 31 + 33 + 518));
    for (const auto& d : {deliveries[0], deliveries[1]}) {
        std::uint16_t result = 9;
        const auto s = run(stream, d, result);
        EXPECT_EQ(result, 0u);
        EXPECT_TRUE(s.output() == want);
    }
}

// ---- Damaged streams.

TEST(explode, distances_before_the_start_give_zero_bytes) {
    struct craft {
        std::string stream;
        std::string output;
    };
    const craft cases[] = {
        {builder(false, 4).match(4, 100).literal('A').match(3, 2).end(), std::string("\0\0\0\0A\0A\0", 8)},
        {builder(true, 6).literal('x').match(2, 256).match(518, 4096).end(), std::string("x").append(520, '\0')},
        {builder(false, 5).match(518, 2048).literal('y').match(5, 1).end(), std::string(518, '\0') + "yyyyyy"},
    };
    for (const auto& c : cases) {
        std::uint16_t result = 9;
        EXPECT_TRUE(dcl_harness::expand(c.stream, &result) == c.output);
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(expect_whole(c.stream).output, c.output);
    }
}

// Random bit flips: the decoder stays in its buffers (see the sanitizer
// build) and gives what the model gives.
TEST(explode, damaged_streams_expand_as_the_model_says) {
    std::mt19937 random(20270101);
    for (const char* name : {"sample852-ascii-1024.pkc", "records-binary-4096.pkc", "limits-binary-1024.pkc",
                             "records-ascii-2048.pkc"}) {
        const std::string original = fixture(name);
        for (int round = 0; round < 40; ++round) {
            std::string stream = original;
            const int flips = 1 + round % 4;
            for (int i = 0; i < flips; ++i) {
                const std::size_t bit = 16 + random() % (8 * (stream.size() - 2));
                stream[bit / 8] = static_cast<char>(stream[bit / 8] ^ (1 << (bit % 8)));
            }
            SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
            const expected want = expect_whole(stream);
            for (const auto& d : {deliveries[0], deliveries[1]}) {
                std::uint16_t result = 9;
                const auto s = run(stream, d, result);
                ASSERT_EQ(result, want.result);
                ASSERT_TRUE(s.output() == want.output);
                expect_traffic_shape(s);
            }
        }
    }
}

// ---- Allocation.

// Read and write routines that allocate nothing: input from a fixed string,
// output counted and compared in place.
struct quiet_io {
    inline static const std::string* input = nullptr;
    inline static std::size_t position = 0;
    inline static const std::string* expected_output = nullptr;
    inline static std::size_t written = 0;
    inline static bool matches = true;

    static std::uint16_t read(std::uint8_t* buffer, std::uint16_t* count) {
        const std::size_t n = std::min<std::size_t>(*count, input->size() - position);
        std::memcpy(buffer, input->data() + position, n);
        position += n;
        return static_cast<std::uint16_t>(n);
    }
    static void write(std::uint8_t* buffer, std::uint16_t* count) {
        matches = matches && written + *count <= expected_output->size() &&
                  std::memcmp(buffer, expected_output->data() + written, *count) == 0;
        written += *count;
    }
};

TEST(explode, a_run_allocates_nothing) {
    const std::string stream = fixture("records-ascii-4096.pkc");
    const std::string bytes = fixture("records.bin");
    std::vector<std::uint8_t> work(dcl_explode_work_size);
    quiet_io::input = &stream;
    quiet_io::expected_output = &bytes;
    const std::size_t before = dcl_alloc_guard::allocations();
    const std::uint16_t result = dcl_explode(quiet_io::read, quiet_io::write, work.data());
    const std::size_t after = dcl_alloc_guard::allocations();
    EXPECT_EQ(after, before);
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(quiet_io::matches);
    EXPECT_EQ(quiet_io::written, bytes.size());
}

}  // namespace
