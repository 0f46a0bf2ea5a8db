// The encoder's parser: a binary-tree match finder over the window and a
// forward shortest-path pass over each block, priced in exact bits.
#include "dcl/implode_parse.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "dcl/implode_tables.h"

namespace dcl_implode_parse {
namespace {

namespace tables = dcl_implode_tables;

constexpr std::size_t block_size = 4096;
// A tree node is only visited while it lies within the dictionary (at most
// 4095 back), so 4096 nodes suffice; a link holds the low 16 bits of a
// position, which name it exactly because every link leads at most 8190
// back from the present. An empty link is 32768 back from where it was set.
constexpr std::uint32_t slot_mask = 4095;
constexpr std::uint32_t empty_offset = 32768;
#ifndef TUNE_DEPTH
#define TUNE_DEPTH 48
#define TUNE_NICE 128
#endif
// Tree nodes looked at per position, and the length at which a match is
// taken at once (the positions it covers are then not parsed on their own).
constexpr unsigned search_depth = TUNE_DEPTH;
constexpr unsigned nice_length = TUNE_NICE;
// Stream positions are counted from here, so that an empty link (0) lies
// farther back than any dictionary.
constexpr std::uint32_t first_position = 2 * block_size;
constexpr std::uint32_t no_cost = std::numeric_limits<std::uint32_t>::max();

// Match finder: for each pair of bytes, a binary search tree of the
// positions where it occurs, ordered by the bytes that follow and with
// newer positions nearer the root. The root holds a whole position; each
// node's two links lead to the subtree of smaller strings, then of larger.
std::array<std::uint32_t, 65536> root;
std::array<std::uint16_t, 2 * (slot_mask + 1)> links;
std::uint32_t next_insert = 0;  // first position not yet in the trees
std::uint32_t next_block = 0;   // stream position of the next block

// The run's pricing.
unsigned max_distance = 0;
const tables::bit_run* long_distance = nullptr;
const tables::bit_run* literal = nullptr;

// Shortest-path scratch for one block: the least bits to reach each
// position and the step that reaches it; the chosen tokens.
std::array<std::uint32_t, block_size + 1> cost;
std::array<token, block_size + 1> arrival;
std::array<token, block_size> chosen;

// Matches found at one position: lengths rising, distances rising.
struct match_list {
    std::array<token, nice_length + 1> item;
    unsigned count = 0;
};

// Where the block's bytes are while it is parsed.
struct view {
    const std::uint8_t* window;
    std::uint32_t base;  // stream position of window[0]
    std::uint32_t end;   // stream position after the block
    const std::uint8_t* at(std::uint32_t pos) const { return window + (pos - base); }
};

// Bytes in common at a and b, at most limit; b may be read up to 7 bytes
// past limit (the window keeps that slack), a lies before b.
unsigned common_length(const std::uint8_t* a, const std::uint8_t* b, unsigned limit) {
    for (unsigned n = 0; n < limit; n += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (const std::uint64_t diff = x ^ y) return std::min(limit, n + std::countr_zero(diff) / 8);
    }
    return limit;
}

// Records a match when it is longer than the last one recorded. Lengths
// are measured afresh: the tree's shortcut (every node between two bounds
// shares their common prefix) can be off where positions near a block's
// end were entered with a shorter limit.
void record(const std::uint8_t* old, const std::uint8_t* cur, unsigned limit, std::uint32_t d, match_list& found) {
    const unsigned len = common_length(old, cur, limit);
    const unsigned best = found.count ? found.item[found.count - 1].length : 1;
    if (len > best) found.item[found.count++] = {static_cast<std::uint16_t>(len), static_cast<std::uint16_t>(d)};
}

// Enters position pos into its tree and, on the way down from the newest
// node, records each time the longest match grows: so for every length the
// nearest distance that gives at least it. Compares at most limit (>= 2)
// bytes and looks no farther back than reach.
void find_and_insert(const view& v, std::uint32_t pos, unsigned limit, unsigned reach, match_list& found) {
    const std::uint8_t* cur = v.at(pos);
    std::uint32_t& top = root[cur[0] | cur[1] << 8];
    std::uint32_t cand = top;
    top = pos;
    // slot[1]: where the next smaller node hangs, slot[0]: the next larger;
    // shared[k]: the prefix that the bound on side k has in common with pos.
    // slot[1]: where the next smaller node hangs, slot[0]: the next larger;
    // shared[k]: the prefix that the bound on side k has in common with pos.
    std::uint16_t* slot[2] = {&links[2 * (pos & slot_mask)] + 1, &links[2 * (pos & slot_mask)]};
    unsigned shared[2] = {0, 0};
    unsigned best = 1;
    std::uint32_t d = pos - cand;
    for (unsigned depth = search_depth;; --depth) {
        if (depth == 0 || d == 0 || d > reach) {
            *slot[0] = *slot[1] = static_cast<std::uint16_t>(pos - empty_offset);
            return;
        }
        std::uint16_t* node = &links[2 * ((pos - d) & slot_mask)];
        const std::uint8_t* old = cur - d;
        unsigned len = std::min(shared[0], shared[1]);
        len += common_length(old + len, cur + len, limit - len);
        if (len > best) {
            best = len;
            record(old, cur, limit, d, found);
        }
        if (len >= limit) {  // equal as far as compared: pos takes cand's place
            *slot[1] = node[0];
            *slot[0] = node[1];
            return;
        }
        // A smaller cand hangs on the smaller side and the search goes on in
        // its larger subtree (node[1]); a larger one the other way round.
        const unsigned side = old[len] < cur[len];
        *slot[side] = static_cast<std::uint16_t>(pos - d);
        slot[side] = &node[side];
        d = static_cast<std::uint16_t>(pos - node[side]);
        shared[side] = len;
    }
}

void relax(std::size_t to, std::uint32_t bits, token step) {
    const bool better = bits < cost[to];
    cost[to] = better ? bits : cost[to];
    arrival[to] = better ? step : arrival[to];
}

// Searches (and enters) block position i and prices every step from it;
// gives the longest match length found.
unsigned price_from(const view& v, std::size_t i, std::size_t n, std::size_t history) {
    const std::uint32_t pos = v.end - static_cast<std::uint32_t>(n - i);
    const std::uint32_t here = cost[i];
    relax(i + 1, here + literal[*v.at(pos)].count, {1, 0});
    const unsigned limit = static_cast<unsigned>(std::min<std::size_t>(nice_length, n - i));
    if (limit < 2) return 0;
    const unsigned reach = static_cast<unsigned>(std::min<std::size_t>(max_distance, history + i));
    match_list found;
    find_and_insert(v, pos, limit, reach, found);
    next_insert = pos + 1;
    if (found.count == 0) return 0;
    unsigned len = 1;
    for (unsigned m = 0; m < found.count; ++m) {
        const token t = found.item[m];
        if (len == 1) {  // length 2: the nearest pair, when it is near enough
            ++len;
            if (t.distance <= 256)
                relax(i + 2, here + tables::match_head[2].count + tables::distance_k2[t.distance].count, {2, t.distance});
        }
        const std::uint32_t base = here + long_distance[t.distance].count;
        for (++len; len <= t.length; ++len)
            relax(i + len, base + tables::match_head[len].count, {static_cast<std::uint16_t>(len), t.distance});
        len = t.length;
    }
    return len;
}

// Enters a position that is not parsed on its own (inside a chosen long
// match, or the last byte of the previous block).
void enter(const view& v, std::uint32_t pos, std::size_t history_at_pos) {
    const unsigned limit = static_cast<unsigned>(std::min<std::size_t>(nice_length, v.end - pos));
    if (limit < 2) return;
    match_list ignored;
    find_and_insert(v, pos, limit, static_cast<unsigned>(std::min<std::size_t>(max_distance, history_at_pos)), ignored);
    next_insert = pos + 1;
}

// Follows the arrivals back from the block's end; gives the token count.
std::size_t trace_back(std::size_t n) {
    std::size_t count = 0;
    for (std::size_t at = n; at > 0; at -= arrival[at].length) chosen[count++] = arrival[at];
    std::reverse(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
}

}  // namespace

void start(unsigned dict_bits, bool ascii) {
    root.fill(0);
    links.fill(0);
    next_insert = next_block = first_position;
    max_distance = (1u << (dict_bits + 6)) - 1;
    long_distance = dict_bits == 4 ? tables::distance_k4.data()
                    : dict_bits == 5 ? tables::distance_k5.data()
                                     : tables::distance_k6.data();
    literal = ascii ? tables::literal_ascii.data() : tables::literal_binary.data();
}

std::size_t parse(const std::uint8_t* window, std::size_t history_start, std::size_t block_start, std::size_t n) {
    const std::uint32_t block = next_block;
    const view v{window, block - static_cast<std::uint32_t>(block_start), block + static_cast<std::uint32_t>(n)};
    next_block = v.end;
    const std::size_t history = block_start - history_start;
    // The previous block's last byte could not be entered without the next.
    if (next_insert < block && history > 0) enter(v, next_insert, history - (block - next_insert));
    next_insert = block;
    cost[0] = 0;
    std::fill(cost.begin() + 1, cost.begin() + static_cast<std::ptrdiff_t>(n) + 1, no_cost);
    std::size_t skip_until = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i < skip_until) {
            enter(v, block + static_cast<std::uint32_t>(i), history + i);
        } else {
            const unsigned longest = price_from(v, i, n, history);
            if (longest >= nice_length) skip_until = i + longest;
        }
    }
    return trace_back(n);
}

const token* tokens() { return chosen.data(); }

}  // namespace dcl_implode_parse
