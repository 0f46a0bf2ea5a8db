// PK_IMPLODE through the bridge: parameters, the requests R_DATA sees, the
// pieces W_DATA gets, and the result.
#include <string>
#include <vector>

#include "compress/bridge.h"
#include "tests/compress_fixture.h"

namespace {

using compress_harness::application;
using compress_harness::arg;
using compress_harness::call;

using implode_test = bridge_run;

// The arguments sit in a vector, which the harness's call cannot take because it wants an
// initializer list, so the cases go to host::call directly.
struct parameters_case {
    const char* name;
    std::vector<host::argument> args;
};

TEST_F(implode_test, refused_parameters_run_neither_application_function) {
    // 256 has a low byte of 0, so a test of that byte alone would accept it as binary mode. 1000
    // is not one of the sizes 1024, 2048 and 4096.
    const parameters_case cases[] = {
        {"1000, 0", {arg(host::integer(1000)), arg(host::integer(0))}},
        {"4096, 2", {arg(host::integer(4096)), arg(host::integer(2))}},
        {"-1, 0", {arg(host::integer(-1)), arg(host::integer(0))}},
        {"4096, 256: the mode is tested whole", {arg(host::integer(4096)), arg(host::integer(256))}},
        {"no parameters", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        application app("some input");
        EXPECT_TRUE(compress_harness::is_false(host::call("PK_IMPLODE", c.args)));
        EXPECT_TRUE(app.requests.empty());
        EXPECT_TRUE(app.pieces.empty());
        // TearDown checks this too, but only once after the loop; here a block left behind is
        // reported under the case that left it.
        EXPECT_EQ(host::outstanding_blocks(), 0u);
    }
}

// header is the stream's first two bytes, mode then dictionary code (4, 5 and 6 for 1024, 2048 and
// 4096); dsize and type are what pk_dsize and pk_type hold after the call.
struct header_case {
    const char* name;
    std::vector<host::argument> args;
    std::string header;
    std::uint16_t dsize, type;
};

TEST_F(implode_test, parameters_read_as_16_bits_choose_the_header) {
    // A missing mode counts as 0, a fraction is dropped, and 66560 = 65536 + 1024 keeps 1024 in
    // its low 16 bits. The headers need their explicit length of 2, since a leading NUL would end
    // a plain literal at once.
    const header_case cases[] = {
        {"4096 alone: binary", {arg(host::integer(4096))}, {"\x00\x06", 2}, 4096, 0},
        {"2048, 1", {arg(host::integer(2048)), arg(host::integer(1))}, {"\x01\x05", 2}, 2048, 1},
        {"1024, 0", {arg(host::integer(1024)), arg(host::integer(0))}, {"\x00\x04", 2}, 1024, 0},
        {"1024.9, 0", {arg(host::number(1024.9)), arg(host::integer(0))}, {"\x00\x04", 2}, 1024, 0},
        {"66560, 0: its low 16 bits", {arg(host::integer(66560)), arg(host::integer(0))}, {"\x00\x04", 2}, 1024, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        application app("abcabcabc");
        EXPECT_TRUE(compress_harness::is_false(host::call("PK_IMPLODE", c.args)));
        EXPECT_EQ(app.output().substr(0, 2), c.header);
        EXPECT_EQ(pk_dsize, c.dsize);
        EXPECT_EQ(pk_type, c.type);
        // explode builds its own application, which takes the handlers and clears them on return.
        // app keeps its recorded pieces but can serve no further run, so this comes last.
        EXPECT_EQ(compress_harness::explode(app.output()), "abcabcabc");
    }
}

TEST_F(implode_test, empty_input_is_asked_once_and_gives_four_bytes) {
    application app;
    call("PK_IMPLODE", {arg(host::integer(4096)), arg(host::integer(0))});
    EXPECT_EQ(app.requests, (std::vector<std::int32_t>{4096}));
    // With no literals the stream is the 2 header bytes and the 16-bit end code, 01 FF here.
    EXPECT_EQ(app.pieces, (std::vector<std::string>{{"\x00\x06\x01\xFF", 4}}));
    EXPECT_EQ(compress_harness::getsize(), 4) << "the last count stays after the run";
}

struct requests_case {
    const char* name;
    std::size_t input, max_delivery;
    std::vector<std::int32_t> requests;  // the first ones, in order
    bool all;                            // and no more
};

// A short delivery makes the encoder ask for the rest of the same block, so requests fall by 100
// from 4096 to 96: 41 of them. The last is below the 100 limit and is met in full, which completes
// the block and brings the request back to 4096.
std::vector<std::int32_t> hundreds_of_a_block() {
    std::vector<std::int32_t> r;
    for (std::int32_t left = 4096; left > 0; left -= 100) r.push_back(left);  // ... 196, 96
    r.push_back(4096);  // the next block
    return r;
}

TEST_F(implode_test, input_is_asked_for_in_blocks_of_4096) {
    // 10000 = 4096 + 4096 + 1808, so the third block lacks 4096 - 1808 = 2288 bytes; that request
    // gets nothing, which ends the input.
    const requests_case cases[] = {
        {"10000 bytes, as much as asked", 10000, SIZE_MAX, {4096, 4096, 4096, 2288}, true},
        {"at most 100 a call", 5000, 100, hundreds_of_a_block(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = compress_harness::no_repeated_pairs(c.input);
        application app(input);
        app.max_delivery = c.max_delivery;
        // The dictionary is 2048 here, yet the blocks stay at 4096: the request size does not
        // follow the dictionary size.
        call("PK_IMPLODE", {arg(host::integer(2048)), arg(host::integer(0))});
        // This has to stop the test, because the range taken below would run past the end of a
        // shorter list.
        ASSERT_GE(app.requests.size(), c.requests.size());
        if (c.all) {
            EXPECT_EQ(app.requests.size(), c.requests.size());
        }
        EXPECT_EQ(std::vector<std::int32_t>(app.requests.begin(), app.requests.begin() + c.requests.size()),
                  c.requests);
        EXPECT_EQ(app.deliveries.back(), 0u);
        EXPECT_EQ(compress_harness::explode(app.output()), input);
    }
}

// Without repeated pairs every byte is a 9-bit literal: 2 header bytes, then
// 9n + 16 bits with the end code, so the stream's length is known exactly.
// When the end code fills the last byte and that byte fills a piece, the
// full piece goes out at once and the last call is empty.
struct pieces_case {
    // Length of an input without repeated pairs, from which the stream's length follows.
    std::size_t input;
    std::vector<std::size_t> pieces;
};

std::vector<std::size_t> full_pieces_then_empty(std::size_t full) {
    std::vector<std::size_t> p(full, 2048);
    p.push_back(0);
    return p;
}

TEST_F(implode_test, output_goes_out_in_pieces_of_2048) {
    // 4440 gives 2 + (39960 + 16) / 8 = 4999 = 2048 + 2048 + 903; 14560 gives 2 + (131040 + 16) /
    // 8 = 16384 = 8 * 2048, hence eight full pieces and an empty one.
    const pieces_case cases[] = {
        {885, {1000}},                       // a stream of 1000 bytes
        {4440, {2048, 2048, 903}},           // 4999
        {14560, full_pieces_then_empty(8)},  // 16384, its last byte full
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        application app(compress_harness::no_repeated_pairs(c.input));
        call("PK_IMPLODE", {arg(host::integer(4096)), arg(host::integer(0))});
        EXPECT_EQ(app.piece_lengths(), c.pieces);
        EXPECT_EQ(app.piece_sizes, std::vector<std::int32_t>(c.pieces.begin(), c.pieces.end()));
    }
}

TEST_F(implode_test, calls_of_r_data_and_w_data_interleave) {
    application app(compress_harness::no_repeated_pairs(20000));
    std::string order;
    // These wrappers replace the handlers that app's constructor set, so they must come after it;
    // each notes its letter and passes the call on to app.
    compress_harness::r_data = [&] {
        order += 'R';
        app.read();
    };
    compress_harness::w_data = [&] {
        order += 'W';
        app.write();
    };
    call("PK_IMPLODE", {arg(host::integer(4096)), arg(host::integer(0))});
    // A W directly before an R shows that output leaves while input is still being asked for, not
    // all at the end. The 20000 bytes become 22504, far more than one piece of 2048.
    EXPECT_NE(order.find("WR"), std::string::npos) << order;
    EXPECT_EQ(compress_harness::explode(app.output()), app.input);
}

}  // namespace
