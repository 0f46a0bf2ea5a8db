// The front end's `list` and `call` verbs, its options and its errors, run as
// a user runs the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/app_harness.h"

namespace {

using app_harness::scratch;

// Splits at LF and drops it, so a final LF adds no empty line: "a\nb\n" gives two entries. Empty
// text gives an empty vector, so index 0 needs output to be there.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(app_call, transliteration_cases_print_result_and_unchanged_text) {
    // The second argument picks the table by its whole part modulo 256: 259 and -253 both act as
    // 3, 257 as 1, 256 as 0, and 3.9 as 3. Table 2 leaves 0x80 as it is, so that row looks like
    // the refused numbers. A NUL cuts the result, 0xFF ends the conversion but keeps the rest, and
    // a 0xAC before any 0xFF leaves the text unconverted. A first argument that is not character
    // gives an empty string.
    struct {
        std::vector<std::string> args;
        std::string result;
    } cases[] = {
        {{"x:8041", "3"}, "C x:ac41"},
        {{"x:8041", "0"}, "C x:8041"},
        {{"x:8041", "5"}, "C x:8041"},
        {{"x:8041", "255"}, "C x:8041"},
        {{"x:8041", "256"}, "C x:8041"},
        {{"x:8041", "-1"}, "C x:8041"},
        {{"x:8041"}, "C x:8041"},
        {{"x:8041", "NIL"}, "C x:8041"},
        {{"x:8041", "c:3"}, "C x:8041"},
        {{"x:8041", "257"}, "C x:4341"},
        {{"x:8041", "259"}, "C x:ac41"},
        {{"x:8041", "-253"}, "C x:ac41"},
        {{"x:8041", "3.9"}, "C x:ac41"},
        {{"x:8041", "1"}, "C x:4341"},
        {{"x:8041", "2"}, "C x:8041"},
        {{"x:", "3"}, "C x:"},
        {{"x:01417f", "3"}, "C x:01417f"},
        {{"x:800080", "3"}, "C x:ac"},
        {{"x:80ff80", "3"}, "C x:acff80"},
        {{"x:80ffac", "3"}, "C x:acffac"},
        {{"x:80ac", "3"}, "C x:80ac"},
        {{"mx:80", "3"}, "C x:ac"},
        {{"NIL", "3"}, "C x:"},
        {{"65", "3"}, "C x:"},
        {{"d:20270101", "3"}, "C x:"},
        {{".T.", "3"}, "C x:"},
        {{"a:2", "3"}, "C x:"},
        {{"b:", "3"}, "C x:"},
        {{}, "C x:"},
    };
    scratch s;
    for (const auto& c : cases) {
        std::vector<std::string> args{"call", "kv_prevod"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto o = s.run(args);
        const auto lines = lines_of(o.out);
        ASSERT_EQ(o.exit_code, 0) << o.err;
        // The program prints the result on the first line, then one line per argument.
        ASSERT_EQ(lines.size(), c.args.size() + 1) << o.out;
        EXPECT_EQ(lines[0], c.result) << args[2];
        // Restricted to x: arguments because these print back exactly as typed; other spellings,
        // such as mx:, come back under another type letter or form.
        if (!c.args.empty() && c.args[0].substr(0, 2) == "x:") {
            EXPECT_EQ(lines[1], "1 C " + c.args[0]);
        }
    }
}

TEST(app_call, values_print_back_in_the_argument_syntax) {
    scratch s;
    // One argument of every kind, with numbers on both sides of what a 32-bit integer holds: 66560
    // prints back as an integer, while 4294967296 is too large and comes back as 4294967296.0.
    // Text given as c: or m: returns in hexadecimal, so c:AB becomes x:4142.
    const auto o = s.run({"call", "KV_FKOD", "-253", "66560", "3.9", "1.0e+300", "0.1", "4294967296", "d:20270101",
                          "d:", ".T.", ".F.", "NIL", "a:3", "b:", "c:AB", "x:00ff", "m:hi", "mx:", "x:"});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const std::vector<std::string> expected{
        "N 0",           "1 N -253",        "2 N 66560",  "3 N 3.9",    "4 N 1.0e+300",      "5 N 0.1",
        "6 N 4294967296.0", "7 D d:20270101", "8 D d:",   "9 L .T.",    "10 L .F.",          "11 U NIL",
        "12 A a:3",      "13 B b:",         "14 C x:4142", "15 C x:00ff", "16 M mx:6869",     "17 M mx:",
        "18 C x:"};
    EXPECT_EQ(lines_of(o.out), expected);
}

TEST(app_call, shared_and_referenced_variables_show_in_place_writes) {
    // An argument written =1 shares the variable of argument 1 and gets no line of its own, which
    // is why the expected numbers skip from 2 to 4. In the first case five bytes are copied from
    // position 1 to position 2 of the same string: a overwrites b, that a then overwrites c, and
    // so on to the end. Under --xsafe a by-value argument keeps its bytes, while one passed with @
    // still changes.
    struct {
        std::vector<std::string> args;
        std::vector<std::string> expected;
    } cases[] = {
        // One variable passed twice by value: the forward copy repeats its first byte.
        {{"call", "STRREPL", "c:abcdef", "2", "=1", "1", "5"},
         {"U NIL", "1 C x:616161616161", "2 N 2", "4 N 1", "5 N 5"}},
        {{"--xsafe", "call", "STRREPL", "c:abcdef", "2", "=1", "1", "5"},
         {"U NIL", "1 C x:616263646566", "2 N 2", "4 N 1", "5 N 5"}},
        {{"call", "CHN", "x:41c8"}, {"C x:3132", "1 C x:3132"}},
        {{"call", "CHN", "@x:41c8"}, {"C x:3132", "1 C x:3132"}},
        {{"--xsafe", "call", "CHN", "x:41c8"}, {"C x:3132", "1 C x:41c8"}},
        {{"--xsafe", "call", "CHN", "@x:41c8"}, {"C x:3132", "1 C x:3132"}},
        // By reference, the variable gets a copy of its own; the other sharer keeps the old bytes.
        {{"call", "STRREPL", "@=2", "1", "c:xy", "2", "1"}, {"U NIL", "2 N 1", "3 C x:7879", "4 N 2", "5 N 1"}},
    };
    scratch s;
    for (const auto& c : cases) {
        const auto o = s.run(c.args);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(lines_of(o.out), c.expected) << c.args[1];
    }
}

TEST(app_call, accessors_called_plainly_have_no_object) {
    // With no object in the self cell the getter leaves the result NIL, and the setter skips the
    // store and copies parameter 1 into the result. A second parameter is ignored, and a missing
    // one counts as NIL.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> expected;
    } cases[] = {
        {{"call", "__IVAR01"}, {"U NIL"}},
        {{"call", "__ivar50", "c:x"}, {"U NIL", "1 C x:78"}},
        {{"call", "__SIVAR03", "c:abc"}, {"C x:616263", "1 C x:616263"}},
        {{"call", "__SIVAR01", "mx:41"}, {"M mx:41", "1 M mx:41"}},  // nothing stored, so no memo to character
        {{"call", "__SIVAR50", "3.9", "7"}, {"N 3.9", "1 N 3.9", "2 N 7"}},
        {{"call", "__SIVAR02"}, {"U NIL"}},
    };
    scratch s;
    for (const auto& c : cases) {
        const auto o = s.run(c.args);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(lines_of(o.out), c.expected) << c.args[1];
    }
    // Slots end at 50, so this name is not registered and the call fails like that of any unknown
    // callable.
    const auto unknown = s.run({"call", "__IVAR51"});
    EXPECT_EQ(unknown.exit_code, 1);
}

TEST(app_call, list_shows_every_callable_sorted) {
    scratch s;
    const auto o = s.run({"list"});
    ASSERT_EQ(o.exit_code, 0);
    const auto names = lines_of(o.out);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // A selection from every family of callables, not the full list, so registering another
    // callable does not break the test.
    for (const char* name : {"KV_PREVOD", "KV_FKOD", "KV_CHR", "CHN", "STRREPL", "PK_SETBUF", "PK_GETBUF",
                             "PK_GETSIZE", "PK_IMPLODE", "PK_EXPLODE", "__IVAR01", "__IVAR50", "__SIVAR01",
                             "__SIVAR50", "__CLASSADD"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST(app_call, names_match_on_ten_upper_case_characters) {
    scratch s;
    const auto lower = s.run({"call", "kv_prevod", "x:80", "3"});
    EXPECT_EQ(lower.exit_code, 0) << lower.err;
    EXPECT_EQ(lines_of(lower.out)[0], "C x:ac");
    // PK_GETSIZE is exactly ten characters long, so the XYZ after it is not looked at.
    const auto longer = s.run({"call", "pk_getsizeXYZ"});
    EXPECT_EQ(longer.exit_code, 0) << longer.err;
    EXPECT_EQ(lines_of(longer.out)[0], "N 0");
}

TEST(app_call, callbacks_under_call_hand_over_nothing_and_say_so) {
    scratch s;
    const auto o = s.run({"call", "PK_IMPLODE", "4096", "0"});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(lines_of(o.out)[0], "L .F.");
    // The reading callback is asked for 4096 bytes and supplies none, so what is offered to the
    // writing callback is a 4-byte stream, the same size as a packed empty file.
    EXPECT_EQ(o.err, "R_DATA 4096\nW_DATA 4\n");
}

TEST(app_call, errors_and_help) {
    // A well-formed call of an unknown name gives 1. The rest give 2: an unknown prefix, half a
    // hexadecimal byte, an argument that refers to itself, month 13, and unknown or misplaced
    // words and options.
    struct {
        std::vector<std::string> args;
        int exit_code;
    } cases[] = {
        {{"call", "NO_SUCH"}, 1},
        {{"call"}, 2},
        {{"call", "KV_CHR", "zz:1"}, 2},
        {{"call", "KV_CHR", "x:4"}, 2},
        {{"call", "KV_CHR", "=1"}, 2},
        {{"call", "KV_CHR", "d:20271301"}, 2},
        {{"frobnicate"}, 2},
        {{}, 2},
        {{"--memory-limit", "many", "list"}, 2},
        {{"--bogus", "list"}, 2},
        {{"list", "extra"}, 2},
    };
    scratch s;
    for (const auto& c : cases) {
        const auto o = s.run(c.args);
        // The case without arguments has no args[0] to print.
        EXPECT_EQ(o.exit_code, c.exit_code) << (c.args.empty() ? "" : c.args[0]);
        // An error is one line on standard error and nothing on standard output, which leaves a
        // pipeline's data free of messages.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_EQ(o.out, "");
    }
    // The first element is spelled out as a vector so that the braces form a list of vectors; the
    // others convert to that type.
    for (const std::vector<std::string>& help :
         {std::vector<std::string>{"--help"}, {"call", "--help"}, {"list", "--help"}, {"convert", "--help"},
          {"score", "--help"}, {"pack", "--help"}, {"unpack", "--help"}}) {
        const auto o = s.run(help);
        EXPECT_EQ(o.exit_code, 0);
        EXPECT_NE(o.out.find("usage: kvnative"), std::string::npos);
    }
}

TEST(app_call, exhausted_memory_ends_the_program_with_5304) {
    scratch s;
    // The text alone is 200 bytes, twice the limit, so the call cannot complete. The message must
    // carry the callable's name, and no partial result may be printed.
    const auto o = s.run({"--memory-limit", "100", "call", "KV_PREVOD", "c:" + std::string(200, 'a'), "3"});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "KV_PREVOD(0) Neopraviteľná chyba 5304: Nedostatok konvenčnej pamäti\n");
}

}  // namespace
