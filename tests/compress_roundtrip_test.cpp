// Compression followed by expansion through the bridge gives back the input:
// every corpus file in every dictionary size and literal mode, and the
// smallest inputs.
#include <string>

#include "tests/compress_fixture.h"

namespace {

using roundtrip_test = bridge_run;

constexpr const char* corpus[] = {"faktury.dbf", "text852.txt", "licences.txt", "code.bin", "random.bin"};
constexpr std::int32_t dictionaries[] = {1024, 2048, 4096};
constexpr std::int32_t modes[] = {0, 1};

TEST_F(roundtrip_test, every_corpus_file_in_all_six_modes) {
    for (const char* name : corpus) {
        const std::string input = corpus_file(name);
        ASSERT_FALSE(input.empty()) << name;
        for (const std::int32_t dsize : dictionaries) {
            for (const std::int32_t mode : modes) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(dsize) + "/" + std::to_string(mode));
                const std::string stream = compress_harness::implode(input, dsize, mode);
                EXPECT_EQ(stream[0], static_cast<char>(mode));
                EXPECT_EQ(compress_harness::explode(stream), input);
            }
        }
    }
}

struct small_case {
    std::string input;
    std::int32_t mode;
    std::size_t stream;  // its compressed length, 0 when not fixed by the format
};

TEST_F(roundtrip_test, the_smallest_inputs) {
    const small_case cases[] = {
        {" ", 1, 5},                    // a space in ASCII mode
        {"A", 0, 6},                    // a byte in binary mode
        {std::string("\x00\xFF\x00", 3), 0, 0},
        {std::string("\xFF\x00\xFF\x00\x00", 5), 1, 0},
    };
    for (const auto& c : cases) {
        const std::string stream = compress_harness::implode(c.input, 1024, c.mode);
        if (c.stream != 0) {
            EXPECT_EQ(stream.size(), c.stream);
        }
        EXPECT_EQ(compress_harness::explode(stream), c.input);
    }
}

}  // namespace
