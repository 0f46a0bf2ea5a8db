// KV_PREVOD: conversion through each table, the table number's low 8 bits,
// texts that are not strings, the walk's ends, giving up at a byte without a
// counterpart, and the working copy given back on every path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/text_harness.h"
#include "text/tables.h"

namespace {

using text_test::bytes;
using text_test::result_text;

struct prevod : text_test::text_fixture {
    // Calls KV_PREVOD and checks that the call gave back its working copy and
    // left the text as it was; gives the result.
    std::string convert(const std::vector<host::argument>& args) {
        // The bytes are copied into a std::string of their own; a mere view of the parameter would
        // change along with it and hide a write.
        const std::string before = args.empty() ? "" : std::string(host::string_bytes(args[0].value));
        // This is measured while the arguments are already alive, so their storage is part of the
        // baseline and only what the call leaves behind shows as a difference.
        const std::size_t storage = host::live_storage();
        std::string got;
        {
            // The inner block destroys the result before storage is measured again; otherwise the
            // returned string would count as a leak. Its bytes have been copied to got by then.
            const value_cell result = host::call("KV_PREVOD", args);
            got = result_text(result);
        }
        EXPECT_EQ(host::outstanding_blocks(), 0u);
        EXPECT_EQ(host::live_storage(), storage);
        if (!args.empty()) {
            EXPECT_EQ(host::string_bytes(args[0].value), before) << "the text passed changed";
        }
        return got;
    }
    std::string convert(const std::string& text, const value_cell& table) {
        return convert({host::by_value(host::string(text)), host::by_value(table)});
    }
};

// A byte through a table the way the walk treats it: a blank entry keeps it.
unsigned char through(std::int16_t table, unsigned char c) {
    // Besides keeping ASCII as it is, this keeps the index c - 0x80 below from going negative.
    if (c < 0x80) return c;
    // An entry_no_counterpart entry would be returned as if it were a replacement, so callers must
    // leave out marked bytes first.
    const unsigned char e = text::prevod_table(table)[c - 0x80];
    return e == text::entry_blank ? c : e;
}

TEST_F(prevod, table_number_counts_by_its_low_8_bits) {
    const std::string text = bytes({0x80, 'A', 0xAC});  // 0xAC: replaced by tables 2 and 4, marked by table 3
    const std::string as_typed = text;
    const std::string table1 = bytes({'C', 'A', 0xAC});
    const std::string table2 = bytes({0x80, 'A', 'C'});
    struct {
        value_cell table;
        std::string expected;
    } cases[] = {
        {host::integer(1), table1},
        {host::integer(2), table2},
        {host::integer(3), as_typed},  // 0xAC has no counterpart in Latin 2
        {host::integer(4), as_typed},  // 0x80 has no counterpart in Kamenický
        {host::integer(0), as_typed},
        {host::integer(5), as_typed},
        {host::integer(255), as_typed},
        {host::integer(256), as_typed},
        {host::integer(-1), as_typed},
        {host::integer(257), table1},
        {host::integer(258), table2},
        {host::integer(-254), table2},  // low 8 bits 2
        {host::integer(65537), table1},
        {host::number(2.9), table2},
        {host::nil(), as_typed},
        {host::string("2"), as_typed},
        {host::logical(true), as_typed},
    };
    // Tables 1 and 2 both write 'C' but at opposite ends of the text, so each result shows which
    // table ran. Examples of the low 8 bits: 257 is 0x101 and gives 1, -254 ends in 0x02 and gives
    // 2, 256 gives 0 and -1 gives 255, which select no conversion. The number 2.9 loses its
    // fraction and counts as 2.
    for (const auto& c : cases) EXPECT_EQ(convert(text, c.table), c.expected) << "table type " << c.table.type;
    EXPECT_EQ(convert({host::by_value(host::string(text))}), as_typed) << "table number missing";
}

TEST_F(prevod, table_three_by_wrapped_numbers) {
    const std::string text = bytes({0x80, 'a', 0x85});
    const std::string expected = bytes({0xAC, 'a', 0xD2});
    // 259 is 0x103 and -253 ends in 0x03, so both select table 3, as does 3.9 without its
    // fraction.
    for (const value_cell& n : {host::integer(3), host::integer(259), host::integer(-253), host::number(3.9)})
        EXPECT_EQ(convert(text, n), expected) << n.type;
    // 260 is 0x104 and selects table 4. Byte 0x85 tells the directions apart: table 3 turns it
    // into 0xD2, table 4 into 0x96.
    EXPECT_EQ(convert(bytes({0xAC, 0x85}), host::integer(260)), bytes({0x80, 0x96}));
}

TEST_F(prevod, texts_that_are_not_strings_give_the_empty_string) {
    const value_cell others[] = {host::nil(), host::integer(128), host::number(1.5), host::date(2450000),
                                 host::logical(true), host::array(2), host::block()};
    for (const value_cell& v : others) {
        // Comparing with "" also checks the result's type, because result_text gives "<not a
        // string>" for anything but a character value.
        EXPECT_EQ(convert({host::by_value(v), host::by_value(host::integer(3))}), "") << v.type;
        EXPECT_EQ(convert({host::by_value(v), host::by_value(host::integer(1))}), "") << v.type;
    }
    EXPECT_EQ(convert({}), "");
}

TEST_F(prevod, empty_and_ascii_texts_come_back_unchanged_with_every_table) {
    std::string ascii;
    // The loop starts at 1 because a NUL would end the walk and cut the result short.
    for (int c = 1; c < 0x80; ++c) ascii.push_back(static_cast<char>(c));
    // Tables 0 and 5 lie just outside the valid range 1 to 4 and must behave the same here.
    for (int t = 0; t <= 5; ++t) {
        EXPECT_EQ(convert("", host::integer(t)), "") << t;
        EXPECT_EQ(convert(ascii, host::integer(t)), ascii) << t;
    }
}

TEST_F(prevod, walk_ends_at_nul_or_ff) {
    const auto t3 = host::integer(3);
    struct {
        std::string text, expected;
    } cases[] = {
        {bytes({0x80, 0x00, 0x80}), bytes({0xAC})},                  // NUL: the result ends before it
        {bytes({0x80, 0x00, 0xAC}), bytes({0xAC})},                  // ... and what follows is not looked at
        {bytes({0x00, 0x80}), ""},
        {bytes({0x80, 0xFF, 0x80}), bytes({0xAC, 0xFF, 0x80})},      // 0xFF: the rest comes back as passed
        {bytes({0x80, 0xFF, 0xAC}), bytes({0xAC, 0xFF, 0xAC})},
        {bytes({0x80, 0xFF, 0x80, 0x00, 0x80}), bytes({0xAC, 0xFF, 0x80})},
        {bytes({0xFF, 0x80}), bytes({0xFF, 0x80})},
    };
    // The two ends differ: NUL cuts the result, while 0xFF only stops the replacing. In the sixth
    // case the first 0x80 becomes 0xAC, 0xFF stops the conversion, the next 0x80 stays, and the
    // NUL still ends the result. A 0xAC after either end must not make the call give up, or the
    // first byte would come back as 0x80.
    for (const auto& c : cases) EXPECT_EQ(convert(c.text, t3), c.expected);
}

TEST_F(prevod, replaced_bytes_are_not_looked_up_again_and_no_counterpart_gives_up) {
    const auto t3 = host::integer(3), t4 = host::integer(4);
    EXPECT_EQ(convert(bytes({0x80}), t3), bytes({0xAC})) << "0xAC written by table 3 is marked in table 3";
    EXPECT_EQ(convert(bytes({0x80, 0xAC}), t3), bytes({0x80, 0xAC})) << "replacements before it are undone";
    // 0xAC alone would become 0x80, but the later 0x80 is marked in table 4, so the whole text
    // comes back as passed.
    EXPECT_EQ(convert(bytes({0xAC, 'x', 0x80}), t4), bytes({0xAC, 'x', 0x80}));
    EXPECT_EQ(convert(bytes({0xAC, 0x00, 0x80}), t4), bytes({0x80})) << "a marked byte after the NUL is not seen";
    // 40 selects no table, so nothing is replaced, yet the result still ends before the NUL.
    EXPECT_EQ(convert(bytes({0xAC, 0x00, 0x80}), host::integer(40)), bytes({0xAC}));
}

// Long texts cross the eight-byte words that the walk skips when they hold
// only bytes below 0x80: every byte from 0x80 to 0xFE at every offset.
TEST_F(prevod, long_texts_convert_every_byte_at_every_offset) {
    for (std::int16_t t = 1; t <= 4; ++t) {
        std::string input, expected;
        for (int round = 0; round < 3; ++round)
            for (int c = 0x80; c < 0xFF; ++c) {
                // A single marked byte would make the call return the whole text unconverted, so
                // such bytes are left out of the input.
                if (text::prevod_table(t)[c - 0x80] == text::entry_no_counterpart) continue;
                // Gaps of 0 to 10 letters move the high bytes across the word boundaries.
                input.append(static_cast<std::size_t>(c % 11), 'a');
                expected.append(static_cast<std::size_t>(c % 11), 'a');
                input.push_back(static_cast<char>(c));
                expected.push_back(static_cast<char>(through(t, static_cast<unsigned char>(c))));
            }
        EXPECT_EQ(convert(input, host::integer(t)), expected) << "table " << t;
        // The positions are the first byte, the last byte of the first eight, the first byte of
        // the next eight, one well inside the text, and the last byte.
        for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{333}, input.size() - 1}) {
            std::string marked = input;
            // Tables 1 and 2 have no marked entries, so 0xFF is used there to stop the walk;
            // tables 3 and 4 get a byte they mark.
            marked[at] = static_cast<char>(t == 3 ? 0xAC : t == 4 ? 0x80 : 0xFF);
            // Conversion is byte for byte, so one offset fits both strings. With tables 1 and 2
            // the part before the 0xFF is converted and the rest is as passed; with tables 3 and 4
            // the mark undoes everything.
            std::string want = t <= 2 ? expected.substr(0, at) + marked.substr(at) : marked;
            EXPECT_EQ(convert(marked, host::integer(t)), want) << "table " << t << " marked at " << at;
        }
    }
}

TEST_F(prevod, a_memo_converts_as_a_string) {
    EXPECT_EQ(convert({host::by_value(host::memo(bytes({0x80, 'A'}))), host::by_value(host::integer(1))}), "CA");
}

TEST_F(prevod, working_copy_is_length_plus_one_bytes) {
    const std::string text(1000, static_cast<char>(0x80));
    // 1000 characters and a terminating NUL make 1001 bytes, so the copy just fits. The next test
    // uses the same length with a limit of 1000 and must fail.
    host::set_memory_limit(1001);
    EXPECT_EQ(convert(text, host::integer(1)), std::string(1000, 'C'));
    host::set_memory_limit(0);
}

TEST_F(prevod, exhausted_memory_ends_the_program_with_error_5304) {
    const std::string line = "KV_PREVOD(0) Neopraviteľná chyba 5304: Nedostatok konvenčnej pamäti\n";
    // Table 0 converts nothing but must fail the same way, which shows that the working copy is
    // taken whatever the table number.
    for (int table : {1, 0}) {
        // EXPECT_EXIT runs the block in a child process, so neither the lowered limit nor the exit
        // reaches the other tests. Eq compares the whole of stderr, so extra output fails as well.
        EXPECT_EXIT(
            {
                host::set_memory_limit(1000);
                host::call("KV_PREVOD", {host::by_value(host::string(std::string(1000, 'a'))),
                                         host::by_value(host::integer(table))});
            },
            ::testing::ExitedWithCode(1), ::testing::Eq(line))
            << "table " << table;
    }
}

}  // namespace
