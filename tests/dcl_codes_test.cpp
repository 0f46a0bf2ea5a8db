// The compile-time code tables against the reference list of every code
// (implode-codes.tsv), and the completeness of each code, which the
// decoder's lookup tables rely on.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dcl/codes.h"
#include "tests/data_file.h"

namespace {

template <std::size_t N>
std::string code_text(const dcl_codes::prefix_code<N>& c, std::size_t s) {
    std::string bits;
    for (unsigned i = c.length[s]; i-- > 0;) bits += (c.msb[s] >> i) & 1u ? '1' : '0';
    return bits;
}

// Kraft's sum of a complete code is exactly 1: sum of 2^(longest - length).
template <std::size_t N>
unsigned long kraft_units(const dcl_codes::prefix_code<N>& c, unsigned longest) {
    unsigned long units = 0;
    for (std::size_t s = 0; s < N; ++s) units += 1ul << (longest - c.length[s]);
    return units;
}

TEST(codes, every_code_is_the_one_listed) {
    std::istringstream file(kv_data::read("implode-codes.tsv"));
    std::string line;
    std::getline(file, line);  // column names
    std::size_t rows[3] = {0, 0, 0};
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string table, bits;
        std::size_t symbol = 0;
        unsigned length = 0;
        fields >> table >> symbol >> length >> bits;
        SCOPED_TRACE(line);
        ASSERT_EQ(bits.size(), length);
        if (table == "literal") {
            ASSERT_LT(symbol, 256u);
            EXPECT_EQ(code_text(dcl_codes::literal_code, symbol), bits);
            ++rows[0];
        } else if (table == "length") {
            ASSERT_LT(symbol, 16u);
            EXPECT_EQ(code_text(dcl_codes::length_code, symbol), bits);
            ++rows[1];
        } else {
            ASSERT_EQ(table, "distance");
            ASSERT_LT(symbol, 64u);
            EXPECT_EQ(code_text(dcl_codes::distance_code, symbol), bits);
            ++rows[2];
        }
    }
    EXPECT_EQ(rows[0], 256u);
    EXPECT_EQ(rows[1], 16u);
    EXPECT_EQ(rows[2], 64u);
}

TEST(codes, each_code_is_complete) {
    EXPECT_EQ(kraft_units(dcl_codes::literal_code, 13), 1ul << 13);
    EXPECT_EQ(kraft_units(dcl_codes::length_code, 7), 1ul << 7);
    EXPECT_EQ(kraft_units(dcl_codes::distance_code, 8), 1ul << 8);
}

}  // namespace
