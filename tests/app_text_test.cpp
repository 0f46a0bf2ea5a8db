// The front end's `convert` and `score` verbs, run as a user runs them.
#include <gtest/gtest.h>

#include "tests/app_harness.h"
#include "tests/data_file.h"

namespace {

using app_harness::scratch;

TEST(app_convert, converts_line_by_line_and_warns_of_unchanged_lines) {
    // In the first case line one converts, line two is plain ASCII and is not counted although it
    // is unchanged, and line three has bytes from 0x80 up but comes back as it was, so the warning
    // counts 1.
    struct {
        std::string table, input, output;
        std::string unchanged;  // the count warned of on standard error, if any
    } cases[] = {
        {"3", "\x80\x41\n\x41\n\x80\xac\n", "\xac\x41\n\x41\n\x80\xac\n", "1"},
        {"3", "\x80\r\n\x80", "\xac\r\n\xac", ""},  // CR kept, last line without LF kept so
        {"3", "\x80\xff\x80\n", "\xac\xff\x80\n", ""},  // 0xFF ends the conversion of its line
        {"1", "\x80\x41", "\x43\x41", ""},
        {"2", "\x80\xa7\n", "\x80z\n", ""},
        {"2", "\xb6\n", "\xb6\n", "1"},  // no national letter: blank entry, unchanged
        {"4", "", "", ""},
        {"4", "\n\n", "\n\n", ""},
    };
    scratch s;
    for (const auto& c : cases) {
        // No file is named, so the text comes from standard input, which the warning calls "-".
        const auto o = s.run({"convert", "--table", c.table}, c.input);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.out, c.output) << "table " << c.table;
        EXPECT_EQ(o.err, c.unchanged.empty() ? "" : "kvnative: warning: -: " + c.unchanged +
                                                        " line(s) with bytes from 0x80 up came back unchanged\n");
    }
}

TEST(app_convert, latin2_to_kamenicky_and_back_restores_the_sample) {
    scratch s;
    const std::string sample = kv_data::read("streams/sample852.txt");
    app_harness::write_file(s / "in.txt", sample);
    // Table 4 is the inverse of table 3 used below: table 3 turns 0x80 into 0xAC, from Kamenický
    // to Latin 2.
    const auto there = s.run({"convert", "--table", "4", (s / "in.txt").string()});
    ASSERT_EQ(there.exit_code, 0) << there.err;
    // A convert that changed nothing would pass the round trip too; this rules it out.
    EXPECT_NE(there.out, sample);
    const auto back = s.run({"convert", "--table", "3"}, there.out);
    ASSERT_EQ(back.exit_code, 0) << back.err;
    EXPECT_EQ(back.out, sample);
}

TEST(app_convert, a_line_that_would_lose_bytes_stops_after_the_lines_before_it) {
    scratch s;
    // The explicit length 24 keeps the literal from ending at its NUL. The second case is one byte
    // over the limit: the runtime stores a string's length plus one in 16 bits, so 65534 is the
    // longest line that fits.
    const struct {
        std::string input, error;
    } cases[] = {
        {std::string("ok\nbad\0line\nnot reached\n", 24), ": line 2 holds a NUL byte, which would cut it short\n"},
        {"ok\n" + std::string(65535, 'a') + "\nnot reached\n", ": line 2 is longer than 65534 bytes\n"},
    };
    for (const auto& c : cases) {
        app_harness::write_file(s / "in.txt", c.input);
        const auto o = s.run({"convert", "--table", "3", (s / "in.txt").string()});
        EXPECT_EQ(o.exit_code, 1);
        // Lines are written as they are converted, so the one before the bad line is already out,
        // while nothing of the bad line or after it is.
        EXPECT_EQ(o.out, "ok\n");
        EXPECT_EQ(o.err, "kvnative: " + (s / "in.txt").string() + c.error);
    }
    // The longest accepted line. It has no LF and gets none added, so the size stays 65534.
    const auto longest = s.run({"convert", "--table", "3"}, std::string(65534, 'a'));
    EXPECT_EQ(longest.exit_code, 0);
    EXPECT_EQ(longest.out.size(), 65534u);
}

TEST(app_convert, usage_errors) {
    scratch s;
    // Tables run from 1 to 4, so 0 and 5 fall just outside; the last case names one file too many.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert"}, {"convert", "--table", "5"}, {"convert", "--table", "0"},
          {"convert", "--table", "x"}, {"convert", "--table"}, {"convert", "--table", "1", "a", "b"}}) {
        EXPECT_EQ(s.run(args).exit_code, 2) << args.size();
    }
    // A file that cannot be opened is not a usage error and gives 1, not 2.
    EXPECT_EQ(s.run({"convert", "--table", "1", (s / "missing").string()}).exit_code, 1);
}

TEST(app_score, prints_the_score_and_how_it_reads) {
    // Together with or_else this frames the reading whenever another split could give the same
    // score.
    const std::string doubt = "the score leaves the split in doubt: ";
    const std::string or_else = ", or for each 10000 more of the second kind one fewer of the first";
    // The score is 10000 for every Latin 2 letter plus 1 for every Kamenický letter, so 0x80 and
    // 0xAC together give 10001. The split is in doubt when the bytes examined have room to trade
    // one Latin 2 letter for 10000 Kamenický ones. A single 0xAC scores 10000 as well, but one
    // byte cannot hold 10000 letters, so its reading is definite.
    struct {
        std::string input, score, reading;
    } cases[] = {
        {"\x80\xac", "10001", "2 byte(s) examined; 1 byte(s) are letters only when read as Latin 2, 1 only when read as Kamenický"},
        {"plain ASCII", "0", "11 byte(s) examined; 0 byte(s) are letters only when read as Latin 2, 0 only when read as Kamenický"},
        // The walk ends at 0xFF and at NUL; the bytes after it are not examined.
        {"\xac\xff\xac", "10000", "1 byte(s) examined; 1 byte(s) are letters only when read as Latin 2, 0 only when read as Kamenický"},
        {std::string("\x80\x00\x80", 3), "1", "1 byte(s) examined; 0 byte(s) are letters only when read as Latin 2, 1 only when read as Kamenický"},
        // 10000 Kamenický letters score as one Latin 2 letter.
        {std::string(10000, '\x80'), "10000", "10000 byte(s) examined; " + doubt +
             "1 byte(s) are letters only when read as Latin 2, 0 only when read as Kamenický" + or_else},
        // 10000 Latin 2 letters leave no room for 10000 more Kamenický ones.
        {std::string(10000, '\xac'), "100000000", "10000 byte(s) examined; 10000 byte(s) are letters only when read as Latin 2, 0 only when read as Kamenický"},
    };
    scratch s;
    for (const auto& c : cases) {
        const auto o = s.run({"score"}, c.input);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.out, c.score + "\n" + c.reading + "\n");
        EXPECT_EQ(o.err, "");
    }
}

TEST(app_score, a_long_text_is_scored_on_the_bytes_the_walk_examines) {
    scratch s;
    // 0xAC at index 62999 is the last byte examined; at 63000 it is not.
    std::string text(70000, ' ');
    // The two letters sit on either side of the limit of 63000 bytes. If the second were counted
    // too, the score would be 20000.
    text[62999] = '\xac';
    text[63000] = '\xac';
    app_harness::write_file(s / "long.txt", text);
    const auto o = s.run({"score", (s / "long.txt").string()});
    EXPECT_EQ(o.exit_code, 0);
    // As many bytes examined could hold 10000 Kamenický letters, which score the same.
    EXPECT_EQ(o.out, "10000\n63000 byte(s) examined; the score leaves the split in doubt: 1 byte(s) are letters only "
                     "when read as Latin 2, 0 only when read as Kamenický, or for each 10000 more of the second kind "
                     "one fewer of the first\n");
    EXPECT_EQ(o.err, "");
}

}  // namespace
