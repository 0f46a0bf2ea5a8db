// The conversion tables checked against the national letters and their codes:
// each table is derived from the letter list and compared entry by entry, and
// the relations between the tables are checked over all byte values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <iterator>
#include <set>
#include <vector>

#include "text/tables.h"

namespace {

using text::entry_blank;
using text::entry_no_counterpart;
using text::prevod_table;

// The 44 national letters: code in Kamenický (895), code in Latin 2 (852),
// and the base letter that the ASCII tables give.
struct letter {
    // Used only to name the letter in failure messages.
    const char* name;
    unsigned char cp895, cp852;
    char ascii;
};
// The rows run in order of cp895, which covers 0x80 to 0xAB without a gap: 44 codes for 44
// letters. Expected entries are computed from these rows, so a wrong code here shows up as a table
// error.
constexpr letter letters[] = {
    {"Č", 0x80, 0xAC, 'C'}, {"ü", 0x81, 0x81, 'u'}, {"é", 0x82, 0x82, 'e'}, {"ď", 0x83, 0xD4, 'd'},
    {"ä", 0x84, 0x84, 'a'}, {"Ď", 0x85, 0xD2, 'D'}, {"Ť", 0x86, 0x9B, 'T'}, {"č", 0x87, 0x9F, 'c'},
    {"ě", 0x88, 0xD8, 'e'}, {"Ě", 0x89, 0xB7, 'E'}, {"Ĺ", 0x8A, 0x91, 'L'}, {"Í", 0x8B, 0xD6, 'I'},
    {"ľ", 0x8C, 0x96, 'l'}, {"ĺ", 0x8D, 0x92, 'l'}, {"Ä", 0x8E, 0x8E, 'A'}, {"Á", 0x8F, 0xB5, 'A'},
    {"É", 0x90, 0x90, 'E'}, {"ž", 0x91, 0xA7, 'z'}, {"Ž", 0x92, 0xA6, 'Z'}, {"ô", 0x93, 0x93, 'o'},
    {"ö", 0x94, 0x94, 'o'}, {"Ó", 0x95, 0xE0, 'O'}, {"ů", 0x96, 0x85, 'u'}, {"Ú", 0x97, 0xE9, 'U'},
    {"ý", 0x98, 0xEC, 'y'}, {"Ö", 0x99, 0x99, 'O'}, {"Ü", 0x9A, 0x9A, 'U'}, {"Š", 0x9B, 0xE6, 'S'},
    {"Ľ", 0x9C, 0x95, 'L'}, {"Ý", 0x9D, 0xED, 'Y'}, {"Ř", 0x9E, 0xFC, 'R'}, {"ť", 0x9F, 0x9C, 't'},
    {"á", 0xA0, 0xA0, 'a'}, {"í", 0xA1, 0xA1, 'i'}, {"ó", 0xA2, 0xA2, 'o'}, {"ú", 0xA3, 0xA3, 'u'},
    {"ň", 0xA4, 0xE5, 'n'}, {"Ň", 0xA5, 0xD5, 'N'}, {"Ů", 0xA6, 0xDE, 'U'}, {"Ô", 0xA7, 0xE2, 'O'},
    {"š", 0xA8, 0xE7, 's'}, {"ř", 0xA9, 0xFD, 'r'}, {"ŕ", 0xAA, 0xEA, 'r'}, {"Ŕ", 0xAB, 0xE8, 'R'},
};

enum page { kamenicky, latin2 };

unsigned char code_of(const letter& l, page p) { return p == kamenicky ? l.cp895 : l.cp852; }

// The letter that page p holds at byte c, if any.
std::optional<letter> letter_at(page p, unsigned c) {
    // Taking the first match is enough because no code occurs twice within one page.
    for (const letter& l : letters)
        if (code_of(l, p) == c) return l;
    return std::nullopt;
}

// c must lie in 0x80 to 0xFF; a smaller value would wrap the unsigned index far past the table.
unsigned char entry(std::int16_t table, unsigned c) { return prevod_table(table)[c - 0x80]; }

// Byte c through table: the entry, or c itself for a blank entry.
unsigned char through(std::int16_t table, unsigned c) {
    // A no-counterpart entry is returned as it stands, so callers use this on listed letters or
    // check for the mark first. The result of table 3 or 4 can be passed on to another table, but
    // an ASCII result cannot, since entry needs a high byte.
    const unsigned char e = entry(table, c);
    return e == entry_blank ? static_cast<unsigned char>(c) : e;
}

// What a table from page `from` to ASCII must hold at c.
unsigned char expected_ascii_entry(page from, unsigned c) {
    const auto l = letter_at(from, c);
    return l ? static_cast<unsigned char>(l->ascii) : entry_blank;
}

// What a table from page `from` to page `to` must hold at c.
unsigned char expected_page_entry(page from, page to, unsigned c) {
    // From Kamenický to Latin 2, 0x80 holds Č and gives 0xAC, while 0x82 holds é in both pages and
    // is blank.
    if (const auto l = letter_at(from, c)) {
        const unsigned char target = code_of(*l, to);
        return target == c ? entry_blank : target;
    }
    // A byte that is no letter in the source page but is one in the target page would turn into
    // that letter if kept. So 0xAC is marked going to Latin 2, where it means Č, while 0xB0 is a
    // letter in neither page and stays blank.
    return letter_at(to, c) ? entry_no_counterpart : entry_blank;
}

TEST(text_tables, every_entry_follows_from_the_national_letters) {
    // The counter is wider than a byte on purpose: an unsigned char could never exceed 0xFF and
    // the loop would not end.
    for (unsigned c = 0x80; c <= 0xFF; ++c) {
        EXPECT_EQ(entry(1, c), expected_ascii_entry(kamenicky, c)) << "table 1 at " << std::hex << c;
        EXPECT_EQ(entry(2, c), expected_ascii_entry(latin2, c)) << "table 2 at " << std::hex << c;
        EXPECT_EQ(entry(3, c), expected_page_entry(kamenicky, latin2, c)) << "table 3 at " << std::hex << c;
        EXPECT_EQ(entry(4, c), expected_page_entry(latin2, kamenicky, c)) << "table 4 at " << std::hex << c;
    }
}

TEST(text_tables, entry_kinds_count_as_listed) {
    struct counts {
        int replacement, no_counterpart, blank;
        bool operator==(const counts&) const = default;
    };
    // Each row sums to 128. Of the 44 letters 13 have the same code in both pages, which leaves 31
    // replacements in tables 3 and 4. Of the 44 letter codes in the target page, those 13 and 10
    // more that hold a different letter in the source page are not marked, which leaves 21.
    const counts expected[4] = {{44, 0, 84}, {44, 0, 84}, {31, 21, 76}, {31, 21, 76}};
    for (std::int16_t t = 1; t <= 4; ++t) {
        counts got{};
        for (unsigned c = 0x80; c <= 0xFF; ++c) {
            const unsigned char e = entry(t, c);
            if (e == entry_blank) ++got.blank;
            else if (e == entry_no_counterpart) ++got.no_counterpart;
            else ++got.replacement;
        }
        EXPECT_TRUE(got == expected[t - 1]) << "table " << t << ": " << got.replacement << " replacement, "
                                            << got.no_counterpart << " no-counterpart, " << got.blank << " blank";
    }
}

TEST(text_tables, replacements_are_ascii_letters_or_high_bytes) {
    for (unsigned c = 0x80; c <= 0xFF; ++c) {
        for (std::int16_t t : {1, 2}) {
            const unsigned char e = entry(t, c);
            // Blank entries are skipped because they mean "keep the byte" and are not letters
            // themselves.
            if (e != entry_blank) {
                EXPECT_TRUE((e >= 'A' && e <= 'Z') || (e >= 'a' && e <= 'z')) << t << " " << c;
            }
        }
        for (std::int16_t t : {3, 4}) {
            const unsigned char e = entry(t, c);
            if (e != entry_blank && e != entry_no_counterpart) {
                // Together with the letter check above, this keeps replacements distinct from the
                // blank and no-counterpart values, which both lie below 0x80.
                EXPECT_GE(e, 0x80) << t << " " << c;
            }
        }
    }
}

TEST(text_tables, page_tables_are_inverse_on_moved_letters) {
    for (unsigned c = 0x80; c <= 0xFF; ++c) {
        const unsigned char r3 = entry(3, c), r4 = entry(4, c);
        // The guard is needed for the lookup as well as the meaning: both special values are below
        // 0x80 and would be invalid indexes for entry. For a moved letter the trip closes, as in
        // 0x80 to 0xAC and back to 0x80.
        if (r3 != entry_blank && r3 != entry_no_counterpart) {
            EXPECT_EQ(entry(4, r3), c) << std::hex << c;
        }
        if (r4 != entry_blank && r4 != entry_no_counterpart) {
            EXPECT_EQ(entry(3, r4), c) << std::hex << c;
        }
    }
}

TEST(text_tables, letters_at_the_same_code_are_blank_between_pages) {
    std::set<unsigned> same;
    for (const letter& l : letters)
        if (l.cp895 == l.cp852) same.insert(l.cp895);
    EXPECT_EQ(same, (std::set<unsigned>{0x81, 0x82, 0x84, 0x8E, 0x90, 0x93, 0x94, 0x99, 0x9A, 0xA0, 0xA1, 0xA2, 0xA3}));
    for (unsigned c : same) {
        EXPECT_EQ(entry(3, c), entry_blank);
        EXPECT_EQ(entry(4, c), entry_blank);
        // Blank between the pages does not mean unknown: the ASCII tables must still replace these
        // letters, such as 0x82 by 'e'.
        EXPECT_NE(entry(1, c), entry_blank);
        EXPECT_NE(entry(2, c), entry_blank);
    }
}

TEST(text_tables, codes_with_different_letters_in_both_pages_are_replaced_both_ways) {
    std::set<unsigned> both;
    for (unsigned c = 0x80; c <= 0xFF; ++c) {
        const auto k = letter_at(kamenicky, c), l = letter_at(latin2, c);
        // The cp852 code serves as the letter's identity, since it is unique in the list. At 0x85,
        // for example, Kamenický has Ď (0xD2) and Latin 2 has ů (0x85), so the code is collected.
        if (k && l && k->cp852 != l->cp852) both.insert(c);
    }
    EXPECT_EQ(both, (std::set<unsigned>{0x85, 0x91, 0x92, 0x95, 0x96, 0x9B, 0x9C, 0x9F, 0xA6, 0xA7}));
    for (unsigned c : both)
        for (std::int16_t t : {3, 4}) {
            // Keeping such a byte would turn it into another letter, and marking it would give up
            // although its letter exists in the other page.
            EXPECT_NE(entry(t, c), entry_blank) << t << " " << std::hex << c;
            EXPECT_NE(entry(t, c), entry_no_counterpart) << t << " " << std::hex << c;
        }
}

TEST(text_tables, page_then_ascii_equals_ascii_directly) {
    for (const letter& l : letters) {
        // For Č, 0x80 becomes 0xAC by table 3 and then 'C' by table 2, the same as table 1 gives
        // directly. Listed letters exist in both pages, so no mark is met on the way.
        EXPECT_EQ(through(2, through(3, l.cp895)), through(1, l.cp895)) << l.name;
        EXPECT_EQ(through(1, through(4, l.cp852)), through(2, l.cp852)) << l.name;
        // Checks against the list itself; the two comparisons above would also pass if both routes
        // gave the same wrong letter.
        EXPECT_EQ(through(1, l.cp895), l.ascii) << l.name;
    }
}

TEST(text_tables, unmarked_bytes_come_back_through_both_page_tables) {
    for (unsigned c = 0x80; c <= 0xFF; ++c) {
        // Unlike the inverse test, this includes blank entries: a byte kept by one table must also
        // be kept by the other.
        if (entry(3, c) != entry_no_counterpart) {
            EXPECT_EQ(through(4, through(3, c)), c) << std::hex << c;
        }
        if (entry(4, c) != entry_no_counterpart) {
            EXPECT_EQ(through(3, through(4, c)), c) << std::hex << c;
        }
    }
}

TEST(text_tables, no_code_is_marked_by_both_page_tables) {
    std::set<unsigned> marked3, marked4;
    for (unsigned c = 0x80; c <= 0xFF; ++c) {
        if (entry(3, c) == entry_no_counterpart) marked3.insert(c);
        if (entry(4, c) == entry_no_counterpart) marked4.insert(c);
    }
    // These are the Kamenický letter codes that hold no national letter in Latin 2.
    EXPECT_EQ(marked4, (std::set<unsigned>{0x80, 0x83, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8F,
                                           0x97, 0x98, 0x9D, 0x9E, 0xA4, 0xA5, 0xA8, 0xA9, 0xAA, 0xAB}));
    std::vector<unsigned> common;
    // set_intersection needs sorted ranges, which std::set iteration provides. An empty result
    // means a byte can count toward only one of the two marks, as in the KV_FKOD scores of 1 and
    // 10000.
    std::set_intersection(marked3.begin(), marked3.end(), marked4.begin(), marked4.end(), std::back_inserter(common));
    EXPECT_TRUE(common.empty());
}

TEST(text_tables, each_table_is_128_non_nul_entries_and_a_nul_129_bytes_apart) {
    EXPECT_EQ(text::prevod_tables.size(), 4u * 129u);
    for (std::int16_t t = 1; t <= 4; ++t) {
        const unsigned char* p = prevod_table(t);
        // The tables start at offsets 0, 129, 258 and 387.
        EXPECT_EQ(p, text::prevod_tables.data() + (t - 1) * 129);
        EXPECT_EQ(std::count(p, p + 128, 0), 0) << t;
        EXPECT_EQ(p[128], 0) << t;
        // Index 127 is the entry for 0xFF.
        EXPECT_EQ(p[127], entry_blank) << "0xFF is blank in table " << t;
    }
    // The entries for 0x80 show all three kinds: 'C' in table 1, blank in table 2, the Latin 2
    // code of Č in table 3 and no counterpart in table 4.
    const unsigned char first[4] = {0x43, 0x20, 0xAC, 0x2A};
    for (std::int16_t t = 1; t <= 4; ++t) EXPECT_EQ(prevod_table(t)[0], first[t - 1]) << t;
}

TEST(text_tables, other_numbers_select_the_empty_table) {
    // The lookup does not reduce its number: 257 selects the empty table here, although KV_PREVOD
    // treats 257 as table 1. The reduction to 8 bits must therefore happen before the lookup. The
    // last two values are the limits of the 16-bit parameter.
    for (std::int16_t n : {0, 5, 6, 256, 257, 259, 260, -1, -253, -32768, 32767}) {
        const unsigned char* p = prevod_table(n);
        // This check is fatal because the next line reads through p.
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(p[0], 0) << n;
        for (std::int16_t t = 1; t <= 4; ++t) EXPECT_NE(p, prevod_table(t)) << n;
    }
}

}  // namespace
