// The front end's `pack` and `unpack` verbs: round trips of the corpus in
// every mode, the fixture streams, the empty file, refused and cut streams.
#include <gtest/gtest.h>

#include "tests/app_harness.h"
#include "tests/data_file.h"

namespace {

using app_harness::read_file;
using app_harness::scratch;
using app_harness::write_file;

// Names are relative to the corpus/ data folder; the tests prepend that prefix before asking
// kv_data for the path.
const char* const corpus[] = {"code.bin", "faktury.dbf", "licences.txt", "random.bin", "text852.txt"};

TEST(app_archive, every_corpus_file_round_trips_in_all_six_modes) {
    scratch s;
    for (const char* file : corpus) {
        const std::string in = kv_data::path(std::string("corpus/") + file);
        for (const char* dict : {"1024", "2048", "4096"}) {
            for (bool ascii : {false, true}) {
                std::vector<std::string> args{"pack", "--dict", dict, in, (s / "out.pkc").string()};
                // The flag goes in directly after the verb, so the command reads pack --ascii
                // --dict 1024 and so on, and the two file names stay last.
                if (ascii) args.insert(args.begin() + 1, "--ascii");
                const auto packed = s.run(args);
                ASSERT_EQ(packed.exit_code, 0) << packed.err;
                const std::string stream = read_file(s / "out.pkc");
                // Guards the two header reads below. An empty input already packs to 4 bytes, so a
                // stream with content has to be longer.
                ASSERT_GE(stream.size(), 5u);
                EXPECT_EQ(stream[0], ascii ? 1 : 0);
                // The second header byte gives the dictionary size as a power of two: 64 << 4 is
                // 1024, 64 << 5 is 2048 and 64 << 6 is 4096. The first digit is enough to tell the
                // three sizes apart.
                EXPECT_EQ(stream[1], dict[0] == '1' ? 4 : dict[0] == '2' ? 5 : 6);
                const auto unpacked = s.run({"unpack", (s / "out.pkc").string(), (s / "back").string()});
                ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
                // Compared inside EXPECT_TRUE so that a failure prints the file and mode rather
                // than two whole binary files.
                EXPECT_TRUE(read_file(s / "back") == read_file(in)) << file << " " << dict << " " << ascii;
            }
        }
    }
}

TEST(app_archive, every_fixture_stream_expands_to_its_bytes) {
    // Several streams share one expected file because the mode and dictionary size must not change
    // the decoded bytes. The limits streams differ: there the expected bytes depend on the
    // dictionary size.
    const struct {
        const char* stream;
        const char* bytes;
    } fixtures[] = {
        {"aiai.pkc", "aiai.txt"},
        {"sample852-binary-1024.pkc", "sample852.txt"}, {"sample852-binary-2048.pkc", "sample852.txt"},
        {"sample852-binary-4096.pkc", "sample852.txt"}, {"sample852-ascii-1024.pkc", "sample852.txt"},
        {"sample852-ascii-2048.pkc", "sample852.txt"},  {"sample852-ascii-4096.pkc", "sample852.txt"},
        {"records-binary-1024.pkc", "records.bin"},     {"records-binary-2048.pkc", "records.bin"},
        {"records-binary-4096.pkc", "records.bin"},     {"records-ascii-1024.pkc", "records.bin"},
        {"records-ascii-2048.pkc", "records.bin"},      {"records-ascii-4096.pkc", "records.bin"},
        {"limits-binary-1024.pkc", "limits-1024.bin"},  {"limits-binary-2048.pkc", "limits-2048.bin"},
        {"limits-binary-4096.pkc", "limits-4096.bin"},
    };
    scratch s;
    for (const auto& f : fixtures) {
        const auto o = s.run({"unpack", kv_data::path(std::string("streams/") + f.stream), "-"});
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_TRUE(o.out == kv_data::read(std::string("streams/") + f.bytes)) << f.stream;
    }
}

TEST(app_archive, pipes_and_the_empty_file) {
    scratch s;
    const auto empty = s.run({"pack", "--ascii", "-", "-"}, "");
    ASSERT_EQ(empty.exit_code, 0) << empty.err;
    // With no --dict the second byte is 6, so 4096 is the default. With no input, the two bytes
    // after the header only mark the end of the stream.
    EXPECT_EQ(empty.out, std::string("\x01\x06\x01\xff", 4));
    const auto back = s.run({"unpack", "-", (s / "empty").string()}, empty.out);
    EXPECT_EQ(back.exit_code, 0) << back.err;
    // Unpacking nothing must still create the output file, not skip it.
    EXPECT_TRUE(std::filesystem::exists(s / "empty"));
    EXPECT_EQ(std::filesystem::file_size(s / "empty"), 0u);

    const std::string text = kv_data::read("corpus/licences.txt");
    const auto packed = s.run({"pack", "--dict", "1024", "-", "-"}, text);
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    // No dictionary size is given here: unpack takes it from the stream's header.
    EXPECT_EQ(s.run({"unpack", "-", "-"}, packed.out).out, text);
}

TEST(app_archive, refused_streams_fail_without_an_output_file) {
    scratch s;
    // In order: a first byte that is neither 0 nor 1, three bytes where even an empty stream has
    // four, first byte 2, dictionary bytes 7 and 3 on either side of the accepted 4 to 6, and no
    // bytes at all. The explicit lengths keep the strings from ending at their NUL bytes.
    for (const std::string& stream : {std::string("hello world"), std::string("\x00\x06\x01", 3),
                                      std::string("\x02\x06\x01\xff\x00", 5), std::string("\x00\x07\x01\xff\x00", 5),
                                      std::string("\x00\x03\x01\xff", 4), std::string()}) {
        write_file(s / "bad.pkc", stream);
        const auto o = s.run({"unpack", (s / "bad.pkc").string(), (s / "out").string()});
        EXPECT_EQ(o.exit_code, 1) << stream.size();
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        std::size_t files = 0;
        // The harness keeps its .stdin, .stdout and .stderr in the same folder, so names starting
        // with a dot are not counted.
        for (const auto& entry : std::filesystem::directory_iterator(s.dir)) files += entry.path().filename().string()[0] != '.';
        EXPECT_EQ(files, 1u) << "only bad.pkc is left";
    }
}

TEST(app_archive, a_stream_cut_short_unpacks_to_the_bytes_decoded) {
    scratch s;
    const std::string stream = kv_data::read("streams/records-binary-4096.pkc");
    const std::string bytes = kv_data::read("streams/records.bin");
    const auto o = s.run({"unpack", "-", "-"}, stream.substr(0, stream.size() / 2));
    EXPECT_EQ(o.exit_code, 0) << o.err;
    // Without this check an empty output would pass the prefix comparison below.
    EXPECT_GT(o.out.size(), 0u);
    EXPECT_LT(o.out.size(), bytes.size());
    EXPECT_EQ(o.out, bytes.substr(0, o.out.size()));
}

// Exit code 2 stands for a malformed command line, 1 for a well-formed one whose files cannot be
// opened. In neither case may the output file appear.
TEST(app_archive, usage_and_file_errors) {
    scratch s;
    const std::string in = kv_data::path("corpus/licences.txt");
    const struct {
        std::vector<std::string> args;
        int exit_code;
    } cases[] = {
        {{"pack", "--dict", "512", in, (s / "o").string()}, 2},
        {{"pack", "--dict"}, 2},
        {{"pack", in}, 2},
        {{"pack", "--fast", in, (s / "o").string()}, 2},
        {{"unpack", in}, 2},
        {{"pack", (s / "missing").string(), (s / "o").string()}, 1},
        {{"unpack", (s / "missing").string(), (s / "o").string()}, 1},
        {{"pack", in, (s / "no-such-dir" / "o").string()}, 1},
    };
    for (const auto& c : cases) {
        const auto o = s.run(c.args);
        EXPECT_EQ(o.exit_code, c.exit_code) << c.args.back();
        EXPECT_FALSE(std::filesystem::exists(s / "o"));
    }
}

}  // namespace
