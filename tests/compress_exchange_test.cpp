// The buffer exchange: PK_SETBUF's count rules, PK_GETBUF and PK_GETSIZE in
// the read and write routines and outside them, driven by calling the
// routines directly with buffers of the test's own.
#include <memory>
#include <string>
#include <vector>

#include "compress/bridge.h"
#include "tests/compress_fixture.h"

namespace {

using compress_harness::arg;
using compress_harness::call;
using compress_harness::getbuf;
using compress_harness::getsize;

using exchange = bridge_run;

// n bytes running through every value, 0x00 and 0xFF included.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 3);
    return s;
}

// Arguments of one PK_SETBUF call, the data first.
using setbuf_args = std::vector<value_cell>;

struct read_case {
    const char* name;
    std::uint16_t wanted;
    std::vector<setbuf_args> calls;  // made by R_DATA, in order
    std::uint16_t returned;
    std::string buffer_start;        // the rest of the buffer keeps its fill
};

value_cell str(std::string_view s) { return host::string(s); }
value_cell num(std::int32_t v) { return host::integer(v); }

// Runs the read routine over a buffer of exactly c.wanted bytes filled with
// '.', R_DATA making c's PK_SETBUF calls; checks the count it gives, the
// buffer, PK_GETSIZE on entry and that each call gives NIL.
void check_read(const read_case& c) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> buffer(c.wanted, '.');
    std::int32_t size_on_entry = -1;
    compress_harness::r_data = [&] {
        size_on_entry = getsize();
        for (const auto& args : c.calls) {
            std::vector<host::argument> a;
            for (const auto& v : args) a.push_back(arg(v));
            EXPECT_EQ(host::call("PK_SETBUF", a).type, type_nil);
        }
    };
    std::uint16_t count = c.wanted;
    EXPECT_EQ(pk_read_cb(buffer.data(), &count), c.returned);
    EXPECT_EQ(count, c.wanted) << "the count is not written back";
    EXPECT_EQ(size_on_entry, c.wanted);
    EXPECT_EQ(getsize(), c.returned);
    std::string expected = c.buffer_start + std::string(c.wanted - c.buffer_start.size(), '.');
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected);
}

TEST_F(exchange, setbuf_copies_the_count_it_records) {
    const std::string p100 = pattern(100), p5000 = pattern(5000);
    const std::string nul_ff("\x00\xFF\x41", 3);
    const read_case cases[] = {
        {"no PK_SETBUF: the whole request", 4096, {}, 4096, ""},
        {"100 of 4096", 4096, {{str(p100), num(100)}}, 100, p100},
        {"empty string and 0", 4096, {{str(""), num(0)}}, 0, ""},
        {"a string and 0", 16, {{str("abc"), num(0)}}, 0, ""},
        {"a string and NIL", 16, {{str("abc"), host::nil()}}, 0, ""},
        {"5000 bytes alone for 4096", 4096, {{str(p5000)}}, 4096, p5000.substr(0, 4096)},
        {"5000 bytes and 5000 for 4096", 4096, {{str(p5000), num(5000)}}, 4096, p5000.substr(0, 4096)},
        {"3.9 copies 3", 16, {{str("0123456789"), host::number(3.9)}}, 3, "012"},
        {"NUL and 0xFF cross", 16, {{str(nul_ff), num(3)}}, 3, nul_ff},
        {"second call copies to the start", 16, {{str("ABCD"), num(4)}, {str("xy"), num(2)}}, 2, "xyCD"},
        {"alone after a count takes that count", 16, {{str("ABCD"), num(2)}, {str("xyz")}}, 2, "xy"},
        {"count above the data's length", 16, {{str("abc"), num(10)}}, 3, "abc"},
        {"data alone shorter than the request", 16, {{str("abc")}}, 3, "abc"},
        {"negative count, capped by the request", 4, {{str("abcdef"), num(-1)}}, 4, "abcd"},
        {"negative count, capped by the data", 16, {{str("abcdef"), num(-1)}}, 6, "abcdef"},
        {"data not a string", 16, {{num(5), num(5)}}, 0, ""},
        {"memo data", 16, {{host::memo("ab"), num(2)}}, 2, "ab"},
        {"a third parameter is ignored", 16, {{str("abc"), num(2), str("zzz")}}, 2, "ab"},
        {"no parameters at all", 16, {{}}, 0, ""},
    };
    for (const auto& c : cases) check_read(c);
}

TEST_F(exchange, getbuf_and_getsize_give_a_write_piece_whole) {
    const std::string piece("\x00" "A\x00\xFF\x00", 5);
    std::vector<std::uint8_t> buffer(piece.begin(), piece.end());
    std::vector<std::string> seen;
    compress_harness::w_data = [&] {
        seen.push_back(std::to_string(getsize()));
        seen.push_back(getbuf());
        // Parameters given to either are ignored.
        seen.push_back(std::to_string(call("PK_GETSIZE", {arg(num(7))}).value.integer));
        seen.push_back(std::string(host::string_bytes(call("PK_GETBUF", {arg(num(2)), arg(str("x"))}))));
    };
    std::uint16_t count = 5;
    pk_write_cb(buffer.data(), &count);
    EXPECT_EQ(seen, (std::vector<std::string>{"5", piece, "5", piece}));
    EXPECT_EQ(count, 5);
}

// In the read routine PK_GETBUF gives the request's bytes as they stand in
// the library's buffer: all it asked for at first, then what PK_SETBUF put.
TEST_F(exchange, getbuf_in_r_data_gives_the_request_s_bytes) {
    const std::string before = pattern(6);
    std::vector<std::uint8_t> buffer(before.begin(), before.end());
    std::vector<std::string> seen;
    compress_harness::r_data = [&] {
        seen.push_back(getbuf());
        compress_harness::setbuf(std::string("\0Z", 2), 2);
        seen.push_back(getbuf());
    };
    std::uint16_t count = 6;
    EXPECT_EQ(pk_read_cb(buffer.data(), &count), 2);
    EXPECT_EQ(seen, (std::vector<std::string>{before, std::string("\0Z", 2)}));
}

TEST_F(exchange, empty_write_piece_gives_zero_and_the_empty_string) {
    std::uint8_t byte = 'q';
    std::int32_t size = -1;
    std::string bytes = "unset";
    compress_harness::w_data = [&] {
        size = getsize();
        bytes = getbuf();
    };
    std::uint16_t count = 0;
    pk_write_cb(&byte, &count);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(bytes, "");
}

TEST_F(exchange, setbuf_in_w_data_changes_nothing) {
    std::vector<std::uint8_t> buffer = {'o', 'u', 't'};
    compress_harness::w_data = [&] {
        compress_harness::setbuf("zzz", 3);
        call("PK_SETBUF", {arg(str("z")), arg(num(1))});
        call("PK_SETBUF", {arg(str("zzzz"))});
    };
    std::uint16_t count = 3;
    pk_write_cb(buffer.data(), &count);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "out");
    EXPECT_EQ(getsize(), 3);
}

// After a routine has returned its buffer may be gone: PK_GETBUF gives the
// empty string, PK_SETBUF writes nothing (AddressSanitizer would catch a
// write into the freed buffer), PK_GETSIZE still gives the last count.
TEST_F(exchange, outside_a_routine_only_the_last_count_remains) {
    auto buffer = std::make_unique<std::uint8_t[]>(16);
    compress_harness::r_data = [] { compress_harness::setbuf("abcd", 4); };
    std::uint16_t count = 16;
    EXPECT_EQ(pk_read_cb(buffer.get(), &count), 4);
    buffer.reset();
    EXPECT_EQ(getsize(), 4);
    EXPECT_EQ(getbuf(), "");
    EXPECT_EQ(call("PK_SETBUF", {arg(str("zz")), arg(num(2))}).type, type_nil);
    call("PK_SETBUF", {arg(str("zz"))});
    EXPECT_EQ(getsize(), 4);
    EXPECT_EQ(pk_len, 4);
}

}  // namespace
