// KV_FKOD: the score of marked bytes, the walk's ends (NUL, 0xFF, 63000
// bytes), parameters that are not strings, and a text read in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/text_harness.h"

namespace {

using text_test::bytes;

struct fkod : text_test::text_fixture {
    // The type check is non-fatal: a result of another type is reported as a failure and
    // value.integer is still read and returned.
    std::int32_t score(const std::vector<host::argument>& args) {
        const value_cell result = host::call("KV_FKOD", args);
        EXPECT_EQ(result.type, type_integer);
        return result.value.integer;
    }
    // The inner braces build a one-element argument list, which selects the overload above; the
    // text is passed by value as the only parameter.
    std::int32_t score(const std::string& text) { return score({host::by_value(host::string(text))}); }
};

std::string repeat(std::size_t n, int byte) { return std::string(n, static_cast<char>(byte)); }

// The expected scores are sums over the bytes walked: 1 for 0x80, 10000 for 0xAC and 0 for 0x85 or
// ASCII. The mixed case gives 12345 * 1 + 3 * 10000 + 9 * 0 = 42345. The largest one, 63000 *
// 10000 = 630000000, still fits the signed 32-bit result.
TEST_F(fkod, scores_marked_bytes_up_to_the_walks_end) {
    struct {
        const char* label;
        std::string text;
        std::int32_t expected;
    } cases[] = {
        {"empty", "", 0},
        {"plain ASCII", repeat(5000, 'a') + "xyz", 0},
        {"0x80, a letter only in Kamenický", bytes({0x80}), 1},
        {"0xAC, a letter only in Latin 2", bytes({0xAC}), 10000},
        {"both", bytes({0x80, 0xAC}), 10001},
        {"0x85, a letter in both", bytes({0x85}), 0},
        {"0xFE", bytes({0xFE}), 0},
        {"0xFF ends the walk", bytes({0xAC, 0xFF, 0xAC}), 10000},
        {"0xFF first", bytes({0xFF, 0xAC}), 0},
        {"NUL ends the walk", bytes({0xAC, 0x00, 0xAC}), 10000},
        {"62999 blanks and a mark", repeat(62999, ' ') + bytes({0xAC}), 10000},
        {"63000 blanks and a mark", repeat(63000, ' ') + bytes({0xAC}), 0},
        {"63000 of 0x80", repeat(63000, 0x80), 63000},
        {"64000 of 0x80", repeat(64000, 0x80), 63000},
        {"63000 of 0xAC", repeat(63000, 0xAC), 630000000},
        {"10000 of 0x80 score as one 0xAC", repeat(10000, 0x80), 10000},
        {"mixed", repeat(12345, 0x80) + repeat(3, 0xAC) + repeat(9, 0x85), 42345},
    };
    for (const auto& c : cases) EXPECT_EQ(score(c.text), c.expected) << c.label;
}

// Every byte from 0x80 to 0xFE, spaced so that marks fall at every offset
// of the eight-byte words that the walk skips when they hold only ASCII:
// 21 marked by table 3 and 21 by table 4.
TEST_F(fkod, every_high_byte_at_every_offset) {
    // Eight leads shift the whole text through each alignment to an eight-byte word, and runs of 0
    // to 12 letters between the high bytes vary it further. The loop stops before 0xFF, which
    // would end the walk. At 887 bytes or fewer the text stays far from the 63000-byte end, so all
    // 42 marks count: 21 * 1 + 21 * 10000 = 210021.
    for (std::size_t lead = 0; lead < 8; ++lead) {
        std::string text(lead, 'a');
        for (int c = 0x80; c < 0xFF; ++c) {
            text.append(static_cast<std::size_t>(c % 13), 'b');
            text.push_back(static_cast<char>(c));
        }
        EXPECT_EQ(score(text), 210021) << "lead " << lead;
    }
}

TEST_F(fkod, parameters_that_are_not_strings_score_zero) {
    // The vector type is spelled out because a bare {} would fit both score overloads.
    EXPECT_EQ(score(std::vector<host::argument>{}), 0);
    // The integer 0xAC has the value of a marked byte but must score 0: a number is not taken as a
    // character code.
    for (const value_cell& v : {host::nil(), host::integer(0xAC), host::number(1.5), host::date(2450000),
                                host::logical(true), host::array(1), host::block()})
        EXPECT_EQ(score({host::by_value(v)}), 0) << v.type;
    // A memo is scored like a string: 10000 for 0xAC plus 1 for 0x80.
    EXPECT_EQ(score({host::by_value(host::memo(bytes({0xAC, 0x80})))}), 10001);
}

TEST_F(fkod, a_second_parameter_changes_nothing) {
    const std::string text = bytes({0x80, 0xAC, 0x80});
    // The first text alone gives 1 + 10000 + 1 = 10002. The string case carries a mark of its own,
    // so scoring the second parameter as well would show as 20002.
    for (const value_cell& v : {host::integer(3), host::string(bytes({0xAC})), host::nil(), host::array(2)})
        EXPECT_EQ(score({host::by_value(host::string(text)), host::by_value(v)}), 10002) << v.type;
}

TEST_F(fkod, reads_the_text_in_place_without_memory_of_its_own) {
    // The text is built before the limit is set, so only the calls run under it. Its score is
    // 40000 * 1 + 10000 = 50000.
    value_cell var = host::string(repeat(40000, 0x80) + bytes({0xAC}));
    const value_cell alias = var;
    host::set_memory_limit(1);  // any block of more than one byte would end the program
    EXPECT_EQ(score({host::by_reference(var)}), 50000);
    EXPECT_EQ(score({host::by_value(var)}), 50000);
    host::set_memory_limit(0);
    EXPECT_EQ(host::string_bytes(var), repeat(40000, 0x80) + bytes({0xAC}));
    // The line above compares var with a freshly built string, so equality here shows that alias
    // kept its bytes too.
    EXPECT_EQ(host::string_bytes(alias), host::string_bytes(var));
}

}  // namespace
