// KV_FKOD: the code-page score of a text, 10000 for each byte that only a
// Latin 2 reading makes a national letter (table 3 marks it) plus 1 for each
// byte that only a Kamenický reading does (table 4 marks it).
#include <algorithm>
#include <array>
#include <cstdint>

#include "host/extend.h"
#include "text/callables.h"
#include "text/tables.h"
#include "text/text.h"
#include "text/walk.h"

namespace text {
namespace {

constexpr std::uint32_t table4_mark = 1;
constexpr std::uint32_t table3_mark = 10000;

// What each byte value adds to the score. The count of table-4 marks (at
// most 63000) and the weight of table-3 marks (at most 630,000,000) fit one
// unsigned 32-bit sum, so adding up these values gives weight + count.
constexpr std::array<std::uint32_t, 256> make_weights() {
    const unsigned char* table4 = prevod_table(latin2_to_kamenicky);
    const unsigned char* table3 = prevod_table(kamenicky_to_latin2);
    std::array<std::uint32_t, 256> w{};
    for (unsigned b = 0x80; b < 0x100; ++b) {
        if (table4[b - 0x80] == entry_no_counterpart) w[b] += table4_mark;
        if (table3[b - 0x80] == entry_no_counterpart) w[b] += table3_mark;
    }
    return w;
}

constexpr std::array<std::uint32_t, 256> weights = make_weights();

// The sum of the weights of the first n bytes of s; words of eight bytes
// below 0x80 add nothing and are skipped whole.
std::uint32_t sum_weights(const unsigned char* s, std::size_t n) {
    std::uint32_t sum[4] = {};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if ((load_word(s + i) & high_bits) == 0) continue;
        for (std::size_t k = 0; k < 8; k += 4) {
            sum[0] += weights[s[i + k]];
            sum[1] += weights[s[i + k + 1]];
            sum[2] += weights[s[i + k + 2]];
            sum[3] += weights[s[i + k + 3]];
        }
    }
    for (; i < n; ++i) sum[0] += weights[s[i]];
    return sum[0] + sum[1] + sum[2] + sum[3];
}

constexpr std::size_t examined_limit = 63000;

}  // namespace

std::size_t fkod_examined(std::string_view text) {
    return walk_end(reinterpret_cast<const unsigned char*>(text.data()), std::min(text.size(), examined_limit));
}

// The walk ends at the first NUL or 0xFF, or after 63000 bytes; a parameter
// that is not a string scores 0. The text is read in place, never copied.
void kv_fkod() {
    const auto* s = reinterpret_cast<const unsigned char*>(param_string(1));
    const std::uint32_t score = s ? sum_weights(s, walk_end(s, examined_limit)) : 0;
    return_long(static_cast<std::int32_t>(score));
}

}  // namespace text
