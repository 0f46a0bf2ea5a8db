// PK_EXPLODE through the bridge: the requests R_DATA sees, the pieces
// W_DATA gets, refused headers, cut streams and the result.
#include <string>
#include <vector>

#include "tests/compress_fixture.h"

namespace {

using compress_harness::application;
using compress_harness::arg;
using compress_harness::call;

using explode_test = bridge_run;

// Type 0 and a 4096 dictionary give a stream that starts with the bytes 00 06. The harness runs
// this with an application of its own, which clears both handlers when it is destroyed, so the
// stream has to exist before the test's own application is built.
std::string stream_of(const std::string& input) { return compress_harness::implode(input, 4096, 0); }

struct refused_case {
    const char* name;
    std::string stream;
};

TEST_F(explode_test, refused_header_reads_once_and_writes_nothing) {
    std::string bad_code = stream_of("hello"), bad_mode = bad_code;
    // Byte 1 holds the dictionary code, 6 for 4096, and byte 0 the literal mode, 0 or 1; each
    // damaged copy differs from a good stream in one byte.
    bad_code[1] = 7;
    bad_mode[0] = 2;
    // The four-byte stream has a good header and is what PK_IMPLODE gives for an empty input, yet
    // it ends the same way: one request and no W_DATA call, not even with an empty piece.
    const refused_case cases[] = {
        {"the four bytes of an empty input", {"\x00\x06\x01\xFF", 4}},
        {"dictionary code 7", bad_code},
        {"literal mode 2", bad_mode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        application app(c.stream);
        EXPECT_TRUE(compress_harness::is_false(call("PK_EXPLODE")));
        EXPECT_EQ(app.requests, (std::vector<std::int32_t>{2048}));
        EXPECT_TRUE(app.pieces.empty());
    }
}

struct pieces_case {
    std::size_t output;
    std::vector<std::size_t> pieces;
};

TEST_F(explode_test, output_goes_out_in_pieces_of_4096) {
    // Full pieces go out as they fill and the remainder follows at the end, even when it is empty:
    // 10000 leaves 1808 after two pieces, 8192 leaves 0.
    const pieces_case cases[] = {
        {10000, {4096, 4096, 1808}},
        {8192, {4096, 4096, 0}},
        {5, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string input = compress_harness::no_repeated_pairs(c.output);
        application app(stream_of(input));
        call("PK_EXPLODE");
        EXPECT_EQ(app.piece_lengths(), c.pieces);
        EXPECT_EQ(app.piece_sizes, std::vector<std::int32_t>(c.pieces.begin(), c.pieces.end()));
        EXPECT_EQ(app.output(), input);
    }
}

TEST_F(explode_test, every_request_is_for_2048) {
    const std::string input = compress_harness::no_repeated_pairs(9000);
    application app(stream_of(input));
    // The stream has 2 + (9 * 9000 + 16) / 8 = 10129 bytes, so at 100 a call it takes at least 102
    // calls. A short delivery does not lower the next request, unlike in PK_IMPLODE.
    app.max_delivery = 100;
    call("PK_EXPLODE");
    EXPECT_GT(app.requests.size(), 100u);
    EXPECT_EQ(app.requests, std::vector<std::int32_t>(app.requests.size(), 2048));
    EXPECT_EQ(app.output(), input);
}

struct ending_case {
    const char* name;
    std::string extra;  // bytes R_DATA delivers after the stream
    std::vector<std::size_t> deliveries;
};

// A stream of exactly 1000 bytes (885 bytes without repeated pairs): the
// decoder takes its end code only with the byte after it, so a stream that
// ends with a delivery is asked once more.
TEST_F(explode_test, a_stream_ends_with_the_byte_after_it_or_a_last_request) {
    const std::string input = compress_harness::no_repeated_pairs(885);
    const std::string stream = stream_of(input);
    // 885 * 9 + 16 = 7981 bits fill 998 bytes, and the header adds 2. The expected deliveries
    // below rest on this size; even with 500 extra bytes all of it fits one request of 2048.
    ASSERT_EQ(stream.size(), 1000u);
    const ending_case cases[] = {
        {"delivered whole, then nothing", "", {1000, 0}},
        {"with one byte more", "x", {1001}},
        {"with 500 bytes more", std::string(500, 'y'), {1500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        application app(stream + c.extra);
        EXPECT_TRUE(compress_harness::is_false(call("PK_EXPLODE", {arg(host::integer(1)), arg(host::integer(2))})));
        EXPECT_EQ(app.deliveries, c.deliveries);
        EXPECT_EQ(app.requests, std::vector<std::int32_t>(c.deliveries.size(), 2048));
        // The extra bytes are taken from R_DATA but never reach the output.
        EXPECT_EQ(app.output(), input);
    }
}

TEST_F(explode_test, parameters_change_nothing) {
    const std::string stream = stream_of(corpus_file("licences.txt").substr(0, 20000));
    application plain(stream);
    call("PK_EXPLODE");
    // Building the second application points both handlers at it; the first stays alive only for
    // its records.
    application with(stream);
    call("PK_EXPLODE", {arg(host::integer(1)), arg(host::integer(2))});
    EXPECT_EQ(with.requests, plain.requests);
    EXPECT_EQ(with.pieces, plain.pieces);
}

TEST_F(explode_test, a_cut_stream_gives_what_was_decoded_before_the_cut) {
    const std::string input = corpus_file("licences.txt").substr(0, 30000);
    const std::string stream = stream_of(input);
    application app(stream.substr(0, stream.size() / 2));
    // A cut stream gives .F. just as a whole one and a refused header do, so the result cannot
    // tell them apart; the output has to be compared.
    EXPECT_TRUE(compress_harness::is_false(call("PK_EXPLODE")));
    const std::string out = app.output();
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), input.size());
    EXPECT_EQ(out, input.substr(0, out.size()));
    EXPECT_EQ(app.deliveries.back(), 0u);
}

}  // namespace
