// KV_CHR, CHN and STRREPL: 16-bit wrap of codes, positions and counts, the
// in-place writes as the caller sees them by value, by reference and under
// XSAFE, the forward overlapping copy, and calls beyond the limits, which
// must touch nothing outside a string's characters and its terminating NUL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/text_harness.h"

namespace {

using text_test::bytes;
using text_test::result_text;

struct byte_functions : text_test::text_fixture {};

host::argument i(std::int32_t v) { return host::by_value(host::integer(v)); }

// The string's bytes, checking that its terminating NUL is still there.
std::string contents(const value_cell& v) {
    const std::string_view s = host::string_bytes(v);
    EXPECT_EQ(s.data()[s.size()], '\0') << "terminating NUL replaced";
    return std::string(s);
}

TEST_F(byte_functions, kv_chr_gives_the_low_byte_of_the_code) {
    struct {
        value_cell code;
        std::string expected;
    } cases[] = {
        {host::integer(65), "A"},         {host::integer(321), "A"},     {host::integer(200), bytes({0xC8})},
        {host::integer(-1), bytes({0xFF})}, {host::integer(256), ""},    {host::integer(0), ""},
        {host::integer(-256), ""},        {host::integer(32768), ""},    {host::integer(32833), "A"},
        {host::integer(65536 + 66), "B"}, {host::number(65.9), "A"},     {host::number(-1.5), bytes({0xFF})},
        {host::string("65"), ""},         {host::date(2450000), ""},     {host::logical(true), ""},
        {host::nil(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(result_text(host::call("KV_CHR", {host::by_value(c.code)})), c.expected);
    EXPECT_EQ(result_text(host::call("KV_CHR")), "");
}

TEST_F(byte_functions, chn_writes_the_high_nibble_as_decimal_text) {
    struct {
        std::string text, result, after;
    } cases[] = {
        {"AB", "4", bytes({0x34, 0x00})},
        {bytes({0x41, 0xC8}), "12", bytes({0x31, 0x32})},
        {"A", "0", bytes({0x30})},
        {bytes({0x41, 0xE0, 0x43, 0x44, 0x45}), "14", bytes({0x31, 0x34, 0x00, 0x44, 0x45})},
        {bytes({0x00, 0x9F}), "9", bytes({0x39, 0x00})},
        {bytes({0x00, 0xA0}), "10", bytes({0x31, 0x30})},
        {bytes({0x41, 0x0F, 0x43}), "0", bytes({0x30, 0x00, 0x43})},
        {bytes({0x41, 0x10}), "1", bytes({0x31, 0x00})},
        {bytes({0x41, 0xFF, 0x43}), "15", bytes({0x31, 0x35, 0x00})},
        {"", "", ""},  // no second byte: nothing read or written
    };
    for (const auto& c : cases) {
        const value_cell s = host::string(c.text);
        EXPECT_EQ(result_text(host::call("CHN", {host::by_value(s)})), c.result);
        EXPECT_EQ(contents(s), c.after);
    }
    for (const value_cell& v : {host::nil(), host::integer(0x41C8), host::array(2)})
        EXPECT_EQ(result_text(host::call("CHN", {host::by_value(v)})), "") << v.type;
    EXPECT_EQ(result_text(host::call("CHN")), "");
}

TEST_F(byte_functions, chn_a_second_time_reads_what_the_first_wrote) {
    value_cell var = host::string(bytes({0x41, 0xC8}));
    EXPECT_EQ(result_text(host::call("CHN", {host::by_reference(var)})), "12");
    EXPECT_EQ(result_text(host::call("CHN", {host::by_reference(var)})), "3");
    EXPECT_EQ(contents(var), bytes({0x33, 0x00}));
}

// Who sees the writes: the caller's variable and a second variable sharing
// its storage, when the string is passed by value, by reference, or by
// value under XSAFE. The result is the same in all three.
TEST_F(byte_functions, writes_in_place_reach_the_caller_as_the_runtime_passes_them) {
    struct {
        const char* how;
        bool by_reference, xsafe;
        bool var_changes, alias_changes;
    } cases[] = {
        {"by value", false, false, true, true},
        {"by reference", true, false, true, false},
        {"by value under XSAFE", false, true, false, false},
        {"by reference under XSAFE", true, true, true, false},
    };
    for (const auto& c : cases) {
        host::set_xsafe(c.xsafe);
        value_cell var = host::string(bytes({0x41, 0xC8, 0x43}));
        const value_cell alias = var;
        const host::argument arg = c.by_reference ? host::by_reference(var) : host::by_value(var);
        EXPECT_EQ(result_text(host::call("CHN", {arg})), "12") << c.how;
        EXPECT_EQ(contents(var), c.var_changes ? bytes({0x31, 0x32, 0x00}) : bytes({0x41, 0xC8, 0x43})) << c.how;
        EXPECT_EQ(contents(alias), c.alias_changes ? bytes({0x31, 0x32, 0x00}) : bytes({0x41, 0xC8, 0x43})) << c.how;

        value_cell target = host::string("abcdef");
        const value_cell target_alias = target;
        const host::argument t = c.by_reference ? host::by_reference(target) : host::by_value(target);
        const value_cell r = host::call("STRREPL", {t, i(2), host::by_value(host::string("XY")), i(1), i(2)});
        EXPECT_EQ(r.type, type_nil) << c.how;
        EXPECT_EQ(contents(target), c.var_changes ? "aXYdef" : "abcdef") << c.how;
        EXPECT_EQ(contents(target_alias), c.alias_changes ? "aXYdef" : "abcdef") << c.how;
    }
}

struct repl_case {
    const char* label;
    std::string target;
    std::int32_t a;
    std::string source;
    std::int32_t b, n;
    std::string expected;
};

// STRREPL into a fresh target from a fresh source; checks the result is NIL
// and the target's length and NUL are kept, and gives the target's bytes.
std::string strrepl(const repl_case& c) {
    const value_cell target = host::string(c.target);
    const value_cell r =
        host::call("STRREPL", {host::by_value(target), i(c.a), host::by_value(host::string(c.source)), i(c.b), i(c.n)});
    EXPECT_EQ(r.type, type_nil) << c.label;
    return contents(target);
}

TEST_F(byte_functions, strrepl_within_the_limits) {
    const repl_case cases[] = {
        {"two bytes", "abcdef", 2, "XY", 1, 2, "aXYdef"},
        {"whole target", "abc", 1, "XYZ", 1, 3, "XYZ"},
        {"from the source's middle", "abcdef", 6, "XYZ", 3, 1, "abcdeZ"},
        {"NUL bytes are copied", "xyzw", 1, bytes({'a', 0, 'b'}), 1, 3, bytes({'a', 0, 'b', 'w'})},
        {"the source's NUL is the last byte that may be read", "abcd", 3, "XY", 2, 2, bytes({'a', 'b', 'Y', 0})},
        {"count 0", "abcdef", 1, "XY", 1, 0, "abcdef"},
        {"count -5", "abcdef", 1, "XY", 1, -5, "abcdef"},
        {"count 32768 reads as negative", "abcdef", 1, "XY", 1, 32768, "abcdef"},
        {"count 65535 reads as -1", "abcdef", 1, "XY", 1, 65535, "abcdef"},
        {"count 65536 + 2 reads as 2", "abcdef", 1, "XY", 1, 65538, "XYcdef"},
        {"position 65536 + 3 reads as 3", "abcdef", 65539, "XY", 65537, 1, "abXdef"},
    };
    for (const auto& c : cases) EXPECT_EQ(strrepl(c), c.expected) << c.label;
}

// Beyond the limits the copy stops at the first byte whose target offset is
// not one of the target's characters or whose source offset is beyond the
// source's terminating NUL. The sanitizer build shows nothing else is touched.
TEST_F(byte_functions, strrepl_beyond_the_limits_copies_only_bytes_inside_both_strings) {
    const repl_case cases[] = {
        {"target position 0", "abc", 0, "XY", 1, 2, "abc"},
        {"source position 0", "abc", 1, "XY", 0, 2, "abc"},
        {"target position -1 (65535)", "abc", -1, "XY", 1, 2, "abc"},
        {"source position -1 (65535)", "abc", 1, "XY", -1, 2, "abc"},
        {"target position at the NUL", "abc", 4, "XY", 1, 2, "abc"},
        {"target position far past the end", "abc", 40000, "XY", 1, 2, "abc"},
        {"source position past its NUL", "abc", 1, "XY", 4, 2, "abc"},
        {"source position at its NUL", "abc", 1, "XY", 3, 2, bytes({0, 'b', 'c'})},
        {"count past the target's end", "abcdef", 5, "XYZW", 1, 4, "abcdXY"},
        {"count past the source's NUL", "abcdef", 1, "XY", 1, 6, bytes({'X', 'Y', 0, 'd', 'e', 'f'})},
        {"count 32767", "abcdef", 2, "XYZ", 1, 32767, bytes({'a', 'X', 'Y', 'Z', 0, 'f'})},
        {"empty target", "", 1, "XY", 1, 3, ""},
        {"empty source", "abc", 2, "", 1, 3, bytes({'a', 0, 'c'})},
        {"both empty", "", 1, "", 1, 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(strrepl(c), c.expected) << c.label;
}

TEST_F(byte_functions, strrepl_without_strings_copies_nothing) {
    const value_cell target = host::string("abc");
    const std::vector<std::vector<host::argument>> calls = {
        {},
        {host::by_value(target), i(1), host::by_value(host::nil()), i(1), i(2)},
        {host::by_value(target), i(1), host::by_value(host::integer(65)), i(1), i(2)},
        {host::by_value(host::nil()), i(1), host::by_value(target), i(2), i(2)},
        {host::by_value(target), i(1), host::by_value(target), i(2)},  // no count
        {host::by_value(host::nil()), i(1), host::by_value(host::nil()), i(1), i(32768)},
    };
    for (const auto& args : calls) EXPECT_EQ(host::call("STRREPL", args).type, type_nil);
    EXPECT_EQ(contents(target), "abc");
}

TEST_F(byte_functions, strrepl_reads_positions_and_counts_as_numbers) {
    const value_cell target = host::string("abcdef");
    host::call("STRREPL", {host::by_value(target), host::by_value(host::number(2.9)), host::by_value(host::string("XYZ")),
                           host::by_value(host::number(1.5)), host::by_value(host::number(2.99))});
    EXPECT_EQ(contents(target), "aXYdef");
}

// One variable passed twice by value: the target and the source are the same
// storage, and the copy runs forward over it.
TEST_F(byte_functions, strrepl_overlapping_copy_runs_forward) {
    struct {
        std::int32_t a, b, n;
        std::string expected;
    } cases[] = {
        {2, 1, 5, "aaaaaa"},    // target after the source: the first a - b bytes repeat
        {3, 1, 4, "ababab"},
        {1, 2, 5, "bcdeff"},    // target before the source: as a copy of the bytes before the call
        {3, 3, 4, "abcdef"},
        {2, 1, 100, "aaaaaa"},  // beyond the limits: stops at the target's end
        {1, 4, 100, bytes({'d', 'e', 'f', 0, 'e', 'f'})},  // ... or after the source's NUL
    };
    for (const auto& c : cases) {
        const value_cell s = host::string("abcdef");
        host::call("STRREPL", {host::by_value(s), i(c.a), host::by_value(s), i(c.b), i(c.n)});
        EXPECT_EQ(contents(s), c.expected) << c.a << " " << c.b << " " << c.n;
    }
    host::set_xsafe(true);
    const value_cell s = host::string("abcdef");
    host::call("STRREPL", {host::by_value(s), i(2), host::by_value(s), i(1), i(5)});
    EXPECT_EQ(contents(s), "abcdef") << "under XSAFE the caller sees no change";
}

TEST_F(byte_functions, strrepl_positions_above_32767_address_long_strings) {
    std::string long_text(40000, '.');
    const value_cell target = host::string(long_text);
    const value_cell source = host::string(std::string(33000, '-') + "XY");
    host::call("STRREPL", {host::by_value(target), i(39999), host::by_value(source), i(33001), i(5)});
    long_text[39998] = 'X';
    long_text[39999] = 'Y';
    EXPECT_EQ(contents(target), long_text);
}

}  // namespace
