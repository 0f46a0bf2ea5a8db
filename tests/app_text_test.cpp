// The front end's `convert` and `score` verbs, run as a user runs them.
#include <gtest/gtest.h>

#include "tests/app_harness.h"
#include "tests/data_file.h"

namespace {

using app_harness::scratch;

TEST(app_convert, converts_line_by_line_and_counts_unchanged_lines) {
    struct {
        std::string table, input, output;
        std::string unchanged;  // the count reported on standard error
    } cases[] = {
        {"3", "\x80\x41\n\x41\n\x80\xac\n", "\xac\x41\n\x41\n\x80\xac\n", "1"},
        {"3", "\x80\r\n\x80", "\xac\r\n\xac", "0"},  // CR kept, last line without LF kept so
        {"1", "\x80\x41", "\x43\x41", "0"},
        {"2", "\x80\xa7\n", "\x80z\n", "0"},
        {"2", "\xb6\n", "\xb6\n", "1"},  // no national letter: blank entry, unchanged
        {"4", "", "", "0"},
        {"4", "\n\n", "\n\n", "0"},
    };
    scratch s;
    for (const auto& c : cases) {
        const auto o = s.run({"convert", "--table", c.table}, c.input);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.out, c.output) << "table " << c.table;
        EXPECT_EQ(o.err, "kvnative: " + c.unchanged + " line(s) with bytes from 0x80 up came back unchanged\n");
    }
}

TEST(app_convert, latin2_to_kamenicky_and_back_restores_the_sample) {
    scratch s;
    const std::string sample = kv_data::read("streams/sample852.txt");
    app_harness::write_file(s / "in.txt", sample);
    const auto there = s.run({"convert", "--table", "4", (s / "in.txt").string()});
    ASSERT_EQ(there.exit_code, 0) << there.err;
    EXPECT_NE(there.out, sample);
    const auto back = s.run({"convert", "--table", "3"}, there.out);
    ASSERT_EQ(back.exit_code, 0) << back.err;
    EXPECT_EQ(back.out, sample);
}

TEST(app_convert, lines_that_would_lose_bytes_are_errors_without_output) {
    scratch s;
    for (const std::string& input : {std::string("ok\nbad\0line\n", 12), "ok\n" + std::string(65535, 'a') + "\n"}) {
        const auto o = s.run({"convert", "--table", "3"}, input);
        EXPECT_EQ(o.exit_code, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("line 2"), std::string::npos) << o.err;
    }
    const auto longest = s.run({"convert", "--table", "3"}, std::string(65534, 'a'));
    EXPECT_EQ(longest.exit_code, 0);
    EXPECT_EQ(longest.out.size(), 65534u);
}

TEST(app_convert, usage_errors) {
    scratch s;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert"}, {"convert", "--table", "5"}, {"convert", "--table", "0"},
          {"convert", "--table", "x"}, {"convert", "--table"}, {"convert", "--table", "1", "a", "b"}}) {
        EXPECT_EQ(s.run(args).exit_code, 2) << args.size();
    }
    EXPECT_EQ(s.run({"convert", "--table", "1", (s / "missing").string()}).exit_code, 1);
}

TEST(app_score, prints_the_score_and_how_it_reads) {
    struct {
        std::string input, score, reading;
    } cases[] = {
        {"\x80\xac", "10001", "1 byte(s) are letters only when read as Latin 2, 1 only when read as Kamenický"},
        {"plain ASCII", "0", "0 byte(s) are letters only when read as Latin 2, 0 only when read as Kamenický"},
        {std::string(10000, '\x80'), "10000",
         "the text has 10000 bytes or more: the split between Latin 2 and Kamenický letters is no longer certain"},
    };
    scratch s;
    for (const auto& c : cases) {
        const auto o = s.run({"score"}, c.input);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.out, c.score + "\n" + c.reading + "\n");
        EXPECT_EQ(o.err, "");
    }
}

TEST(app_score, a_text_longer_than_a_string_is_scored_on_its_first_65534_bytes) {
    scratch s;
    // 0xAC at index 65534 lies beyond the cut; at 62999 it would count.
    std::string text(70000, ' ');
    text[62999] = '\xac';
    text[65534] = '\xac';
    app_harness::write_file(s / "long.txt", text);
    const auto o = s.run({"score", (s / "long.txt").string()});
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')), "10000");
    EXPECT_NE(o.err.find("first 65534 bytes"), std::string::npos) << o.err;
}

}  // namespace
