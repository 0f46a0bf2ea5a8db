// The encoder's parser: a hash-chain match finder over the window and a
// forward shortest path over each block, priced in exact bits; each
// position is searched and priced in one walk over the block.
#include "dcl/implode_parse.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "dcl/implode_tables.h"

namespace dcl_implode_parse {
namespace {

namespace tables = dcl_implode_tables;

constexpr std::size_t block_size = 4096;
constexpr std::uint32_t slot_mask = 8191;  // positions kept: two blocks
// Chain candidates looked at per position, and the length from which a
// match is taken at once (unless the next position has a longer one): the
// positions it covers are then not searched. Taking from 12 bytes keeps
// text within 1 % of the optimum; 10 does not.
constexpr unsigned chain_depth = 32;
constexpr unsigned nice_length = 12;
constexpr unsigned hash_bits = 16;
// Stream positions go on from run to run, and each run starts this far past
// the last: an entry that an earlier run left then lies farther back than
// any dictionary, as an empty one (0) does, and is never used. So the
// tables (1.1 MB) are not cleared at the start of a run, which would cost a
// small run most of its time.
constexpr std::uint32_t run_gap = 2 * block_size;
// Cost of a position not reached (yet): far above any block's real cost
// (4096 tokens of at most 30 bits), and safe to add a step to.
constexpr std::uint32_t no_cost = std::uint32_t{1} << 30;

// Match finder. For each short length k (2 to 4) a table of the latest
// position of each k bytes (exact for pairs, hashed above); for key_length
// bytes and more, the latest position of each hashed key and, per
// position, the one before it with the same hash. Within a run of one byte
// value the link skips to the run's first position. Length 5 has no table
// of its own: the nearest 4-byte hit, measured up to 8 bytes, stands for it
// (a table for it costs some 7 % of the run's time and saves under 0.2 %
// of the stream).
constexpr unsigned key_length = 6;
using short_lengths = std::integer_sequence<unsigned, 2, 3, 4>;
static_assert(hash_bits == 16, "pairs index their table directly");
struct match_tables {
    std::array<std::array<std::uint32_t, std::size_t{1} << hash_bits>, short_lengths::size()> latest;
    std::array<std::uint32_t, std::size_t{1} << hash_bits> head;
    std::array<std::uint32_t, slot_mask + 1> prev;
    std::uint32_t next_insert = 0;  // first position not yet entered
    std::uint32_t next_block = 0;   // stream position of the next block
};

// The run's pricing.
struct pricing {
    unsigned max_distance = 0;
    const tables::bit_run* long_distance = nullptr;
    const tables::bit_run* literal = nullptr;
};

// Shortest-path scratch for one block: for each position the least bits
// to reach it and the step that does, packed in one word (bits in the high
// half, the step's length and distance below) so that pricing a step is
// one load, a minimum and one store; the chosen tokens.
using priced = std::uint64_t;
constexpr priced price_of(std::uint32_t bits, token step) {
    return std::uint64_t{bits} << 32 | std::uint32_t{step.length} << 16 | step.distance;
}
using step_table = std::array<priced, block_size + 1>;

// A match length's part of a priced step: its bits (flag, code and extra
// bits) and the length itself; the distance's part is added to it. Lengths
// under 3 are priced as never taken (above any arrival, unreached ones
// too): the pricing loop may touch them, and a length-2 match is priced
// with its own distance code elsewhere.
inline constexpr std::array<priced, tables::max_written_match + 1> length_price = [] {
    std::array<priced, tables::max_written_match + 1> t{};
    for (unsigned len = 0; len < 3; ++len) t[len] = price_of(2 * no_cost, {});
    for (unsigned len = 3; len <= tables::max_written_match; ++len)
        t[len] = price_of(tables::match_head[len].count, {static_cast<std::uint16_t>(len), 0});
    return t;
}();

// The matches of a position being priced and of the one after it: for each
// length the nearest distance that gives it, lengths rising (+ 1: the list's
// spare write).
constexpr std::size_t max_found = short_lengths::size() + chain_depth;
using match_buffer = std::array<token, max_found + 1>;

// Appends matches of one position without a branch: the entry is kept only
// when it is longer than the last one kept.
struct match_list {
    token* item;
    unsigned count = 0;
    unsigned best = 1;
    void offer(unsigned len, std::uint32_t d) {
        item[count] = {static_cast<std::uint16_t>(len), static_cast<std::uint16_t>(d)};
        count += len > best;
        best = std::max(best, len);
    }
};

// Where the block's bytes are while it is parsed, and the tables that
// index them.
struct view {
    match_tables& t;
    const std::uint8_t* window;
    std::uint32_t base;  // stream position of window[0]
    std::uint32_t end;   // stream position after the block
    std::uint32_t first; // stream position of the first byte of the run in the window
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

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Table slot of the first k bytes of an 8-byte load (pairs index directly).
template <unsigned K>
std::uint32_t slot_of(std::uint64_t bytes) {
    const std::uint64_t key = bytes & ((std::uint64_t{1} << (8 * K)) - 1);
    if constexpr (K == 2) return static_cast<std::uint32_t>(key);
    return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - hash_bits));
}

// A position's slots in the short tables (by length) and in head, computed
// once and used by the prefetch, the search and the entry.
struct slot_set {
    std::array<std::uint32_t, short_lengths::size()> short_slot;
    std::uint32_t key_slot;
};

slot_set slots_of(std::uint64_t bytes) {
    return [&]<unsigned... K>(std::integer_sequence<unsigned, K...>) {
        return slot_set{{slot_of<K>(bytes)...}, slot_of<key_length>(bytes)};
    }
    (short_lengths{});
}

// Enters position pos (its key_length bytes all in the window). Forced
// inline, as are the walk's other small steps: called as functions they
// cost a tenth of the run.
[[gnu::always_inline]] inline void insert(const view& v, std::uint32_t pos, const slot_set& slots) {
    const std::uint8_t* p = v.at(pos);
    match_tables& t = v.t;
    for (std::size_t k = 0; k < short_lengths::size(); ++k) t.latest[k][slots.short_slot[k]] = pos;
    std::uint32_t& top = t.head[slots.key_slot];
    // pos - 1 starts the same key: within a run of one byte value, link past
    // the run, to its first position. pos - 1 is that position when pos - 2
    // holds another byte, or lies before the run's first byte (what the
    // window holds there is not the run's, and must not decide the link).
    constexpr std::uint64_t key_mask = (std::uint64_t{1} << (8 * key_length)) - 1;
    const bool same_key = top == pos - 1 && ((load64(p - 1) ^ load64(p)) & key_mask) == 0;
    const std::uint32_t before = t.prev[(pos - 1) & slot_mask];
    t.prev[pos & slot_mask] = same_key && pos - 2 >= v.first && p[-2] == p[0] ? before : top;
    top = pos;
}

// Bytes in common (up to 8) between the 8 bytes at old and `bytes` (no
// difference counts 64 zero bits: 8, without a branch on the data).
unsigned common_in_8(const std::uint8_t* old, std::uint64_t bytes) {
    return static_cast<unsigned>(std::countr_zero(load64(old) ^ bytes)) / 8;
}

// For (nearly) every length the nearest distance that gives at least it:
// the short tables (each hit measured up to 8 bytes; a longer one is met
// again on the chain), then the chain from the nearest candidate outwards,
// recording each time the longest length grows.
//
// A table's entry is the latest position with its key's slot: when it is
// out of reach (or empty), so is every position with that key, and no
// match of the table's length or longer is within reach. Unless a hash
// collision has kept the best so far shorter than that length, nothing
// more can be found and the search ends there, with the same matches as
// when it goes on (incompressible data 30 % faster, machine code 3-5 %).
//
// A chain candidate is measured only when it agrees with the bytes up to
// the one that would make it longer than the longest so far, as far as one
// 8-byte compare reaches back from that byte: on records, whose candidates
// often agree at that byte alone, this is 5 % faster than testing the byte
// itself.
//
// The list is built in a copy of its own and handed back, so that its
// count and best stay in registers instead of going through memory at each
// offer (5 % on machine code).
match_list find(const view& v, std::uint32_t pos, const slot_set& slots, unsigned limit, unsigned reach, token* item) {
    match_list list{item};
    const std::uint8_t* cur = v.at(pos);
    const std::uint64_t bytes = load64(cur);
    // Offers table k's entry; false when it is out of reach.
    std::uint32_t measured = 0;  // the last entry's distance when its whole length is known
    const auto nearest = [&](std::size_t k) {
        const std::uint32_t d = pos - v.t.latest[k][slots.short_slot[k]];
        if (d - 1 >= reach) return false;  // not 1 <= d <= reach
        const unsigned common = common_in_8(cur - d, bytes);
        list.offer(std::min(limit, common), d);
        measured = common < 8 ? d : 0;
        return true;
    };
    // Pairs are exact: after a pair in reach the best is 2 or more.
    if (!nearest(0) || !nearest(1)) return list;
    if (!nearest(2) && list.best >= 3) return list;
    if (limit < key_length || list.best >= limit) return list;
    // Each link leads to an older position: it was set when its position
    // was entered, to one entered before it, and a slot of prev is taken
    // again only 8192 positions later, when its position is out of reach.
    // So the distance grows at each step, and the walk ends out of reach
    // (or after chain_depth steps) without a test of its own for that
    // (1-3 %).
    std::uint32_t cand = v.t.head[slots.key_slot];
    std::uint32_t d = pos - cand;
    unsigned depth = chain_depth;
    // The chain's nearest candidate is mostly the last table's entry: when
    // that one is measured in full already, it is passed over (as a step of
    // the chain) without measuring it again (3 % on text and records).
    if (d == measured) {
        cand = v.t.prev[cand & slot_mask];
        d = pos - cand;
        if (d > reach) return list;
        --depth;
    }
    for (; depth > 0 && d != 0 && d <= reach; --depth) {
        const std::uint8_t* old = cur - d;
        const unsigned probe = std::max(list.best, 7u) - 7;
        const std::uint64_t upto = list.best >= 7 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * list.best + 8)) - 1;
        if (((load64(old + probe) ^ load64(cur + probe)) & upto) == 0) {
            const unsigned head_len = common_in_8(old, bytes);
            const unsigned len = head_len < 8 ? std::min(head_len, limit) : common_length(old, cur, limit);
            list.offer(len, d);
            if (len >= limit) return list;
        }
        cand = v.t.prev[cand & slot_mask];
        d = pos - cand;
    }
    return list;
}

// Enters every position from next_insert up to before limit whose key bytes
// are all in the block.
void insert_until(const view& v, std::uint32_t limit) {
    for (std::uint32_t& pos = v.t.next_insert; pos < limit && pos + key_length <= v.end; ++pos)
        insert(v, pos, slots_of(load64(v.at(pos))));
}

// Asks for the table slots of a position a little ahead, so that their
// loads overlap the work on the positions before it. The position may lie
// past the block: its bytes are then the window's slack, and only the
// prefetched slots are wrong.
[[gnu::always_inline]] inline void prefetch_tables(const view& v, std::uint32_t pos) {
    const slot_set slots = slots_of(load64(v.at(pos)));
    for (std::size_t k = 0; k < short_lengths::size(); ++k) __builtin_prefetch(&v.t.latest[k][slots.short_slot[k]]);
    __builtin_prefetch(&v.t.head[slots.key_slot]);
}

// One block's walk: each position is searched and entered, then priced
// once every position before it is: a literal, and for each length the
// nearest match that gives it.
struct block_walk {
    const view& v;
    const pricing& cost;
    step_table& best_step;
    const std::uint8_t* bytes;  // the block
    std::size_t n;
    std::size_t history;  // bytes of dictionary before the block

    std::uint32_t bits_to(std::size_t i) const { return static_cast<std::uint32_t>(best_step[i] >> 32); }

    void relax(std::size_t to, std::uint32_t bits, token step) const {
        best_step[to] = std::min(best_step[to], price_of(bits, step));
    }

    // The priced step of a match of length len at distance d from block
    // position i, and its pricing.
    [[gnu::always_inline]] inline priced match_step(std::size_t i, unsigned len, std::uint16_t d) const {
        const tables::bit_run dist = len == 2 ? tables::distance_k2[d] : cost.long_distance[d];
        return price_of(bits_to(i) + tables::match_head[len].count + dist.count, {static_cast<std::uint16_t>(len), d});
    }
    [[gnu::always_inline]] inline void price_match(std::size_t i, unsigned len, std::uint16_t d) const {
        best_step[i + len] = std::min(best_step[i + len], match_step(i, len, d));
    }

    struct searched {
        const token* item;
        unsigned count;
        unsigned best;
    };

    // Asks for the slots of the position two ahead when that one will be
    // searched (entries only store); gives i's own.
    slot_set begin(std::size_t i, bool ahead_searched) const {
        const std::uint32_t pos = v.end - static_cast<std::uint32_t>(n - i);
        if (ahead_searched) prefetch_tables(v, pos + 2);
        return slots_of(load64(v.at(pos)));
    }
    void enter(std::size_t i, const slot_set& slots) const {
        const std::uint32_t pos = v.end - static_cast<std::uint32_t>(n - i);
        if (pos + key_length <= v.end) insert(v, pos, slots);
    }

    // Finds the matches of position i into buffer, and enters i.
    searched search(std::size_t i, match_buffer& buffer) const {
        const slot_set slots = begin(i, true);
        const auto limit = static_cast<unsigned>(std::min<std::size_t>(tables::max_written_match, n - i));
        const match_list list =
            limit >= 2 ? find(v, v.end - static_cast<std::uint32_t>(n - i), slots, limit,
                              static_cast<unsigned>(std::min<std::size_t>(cost.max_distance, history + i)), buffer.data())
                       : match_list{buffer.data()};
        enter(i, slots);
        return {buffer.data(), list.count, list.best};
    }

    // Prices every step from position i. A long match taken at once is
    // priced at its whole length only: a shorter part of it would end
    // inside it, where only the rest of the same match follows.
    void price(std::size_t i, const searched& s, bool takes_long) const {
        const std::uint32_t here = bits_to(i);
        const token* item = s.item;
        const token* end = item + s.count;
        relax(i + 1, here + cost.literal[bytes[i]].count, {1, 0});
        if (item == end) return;
        if (takes_long) {
            const token whole = *--end;
            price_match(i, whole.length, whole.distance);
            if (item == end) return;
        }
        if (item->distance <= 256) price_match(i, 2, item->distance);
        item += item->length < 3;  // a length-2 match is priced above only
        // Each match prices the lengths above the one before it up to its
        // own, two at a time counting down from its own: mostly one turn of
        // two fixed steps, where a loop over the lengths themselves would
        // end at a count the data chooses and so mispredict at nearly every
        // match (8 % faster on text; turns of four gain half that, turns
        // of three a little less than two). A length a turn reaches below its
        // range is priced again at its distance, which is no nearer (the
        // list's distances rise with its lengths) and so no cheaper: the
        // minimum keeps what it had.
        priced* const to = &best_step[i];
        for (int done = 2; item != end; done = item->length, ++item) {
            const priced base = price_of(here + cost.long_distance[item->distance].count, {0, item->distance});
            for (int top = item->length; top > done; top -= 2)
                for (int k = 0; k < 2; ++k) to[top - k] = std::min(to[top - k], base + length_price[top - k]);
        }
    }

    // Enters and prices the positions [from, end) inside a long match at
    // distance d taken at once: each as the rest of the match, and as a
    // literal near its end (with 4 bytes or more left, a literal and then
    // the rest costs more than the rest at once: a literal is 5 bits or
    // more, one byte less of match saves at most 2).
    //
    // Every rest ends at end: the least of them is kept in a register and
    // stored once, where storing each would chain every position's step
    // through a store and a load at the same place (1 % on records and
    // machine code).
    void cover(std::size_t from, std::size_t end, std::uint16_t d) const {
        priced to_end = ~priced{0};
        for (std::size_t i = from; i < end; ++i) {
            enter(i, begin(i, i + 2 >= end));
            const auto rest = static_cast<unsigned>(end - i);
            if (rest < 4) relax(i + 1, bits_to(i) + cost.literal[bytes[i]].count, {1, 0});
            if (rest >= 3 || (rest == 2 && d <= 256)) to_end = std::min(to_end, match_step(i, rest, d));
        }
        best_step[end] = std::min(best_step[end], to_end);
    }
};

// Searches and prices the block. A match of nice_length or more is taken
// at once unless the next position has a longer one (which is then weighed
// the same way): the positions it covers after that next one are not
// searched.
void walk_block(const block_walk& walk, std::array<match_buffer, 2>& lists) {
    const std::size_t n = walk.n;
    unsigned at = 0;  // the lists' buffer of the current position
    std::size_t i = 0;
    block_walk::searched cur = walk.search(i, lists[at]);
    while (i < n) {
        if (cur.best < nice_length || i + 1 >= n) {
            walk.price(i, cur, false);
            if (++i < n) cur = walk.search(i, lists[at]);
            continue;
        }
        const block_walk::searched next = walk.search(i + 1, lists[at ^ 1]);
        if (next.best <= cur.best) {
            const token whole = cur.item[cur.count - 1];
            walk.price(i, cur, true);
            walk.price(i + 1, next, false);
            walk.cover(i + 2, i + whole.length, whole.distance);
            i += whole.length;
            if (i < n) cur = walk.search(i, lists[at]);
            continue;
        }
        walk.price(i, cur, false);
        ++i;
        cur = next;
        at ^= 1;
    }
    const view& v = walk.v;
    v.t.next_insert = std::max(v.end - static_cast<std::uint32_t>(n), v.end - (key_length - 1));
}

// Follows the arrivals back from the block's end, storing the tokens from
// the end of chosen down, so that they lie in order with no pass to reverse
// them (1-2 % on data of literals); gives the index of the first.
std::size_t trace_back(const step_table& best_step, std::size_t n, std::array<token, block_size>& chosen) {
    std::size_t first = block_size;
    for (std::size_t at = n; at > 0; at -= chosen[first].length)
        chosen[--first] = {static_cast<std::uint16_t>(best_step[at] >> 16), static_cast<std::uint16_t>(best_step[at])};
    return first;
}

}  // namespace

// The match tables, the run's pricing and one block's scratch: the
// position's arrivals, the matches of the position being priced and of the
// one after it, and the chosen tokens.
struct state {
    match_tables tables;
    pricing cost;
    step_table best_step;
    std::array<match_buffer, 2> lists;
    std::array<token, block_size> chosen;  // the block's tokens: [first, block_size)
    std::size_t first = 0;
};

namespace {

// Each thread's own state, lent to one run at a time. It lives in static
// storage (1.1 MB per thread), so that the common run allocates nothing.
struct thread_state {
    state own;
    bool lent = false;
};
thread_local thread_state per_thread;

}  // namespace

state_lease::state_lease() {
    if (per_thread.lent) {
        owned_ = std::make_unique<state>();  // zero-filled, as a fresh thread's
        state_ = owned_.get();
    } else {
        per_thread.lent = true;
        state_ = &per_thread.own;
    }
}

state_lease::~state_lease() {
    if (!owned_) per_thread.lent = false;
}

namespace {

// Shifts every entry back so that the next block starts within run_gap to
// 2 * run_gap again, before the positions would run past the counter's end
// (once in some 4 GB of input). Entries that fall below 0 were more than
// run_gap back, out of reach, and become empty; the others keep their
// distances and, the shift being whole turns of prev, their slots in it, so
// the stream is the same as if the counter had no end.
void shift_positions(match_tables& t) {
    static_assert(run_gap == slot_mask + 1);
    const std::uint32_t shift = (t.next_block - run_gap) & ~slot_mask;
    const auto shifted = [shift](std::uint32_t& entry) { entry = entry > shift ? entry - shift : 0; };
    for (auto& table : t.latest) std::for_each(table.begin(), table.end(), shifted);
    std::for_each(t.head.begin(), t.head.end(), shifted);
    std::for_each(t.prev.begin(), t.prev.end(), shifted);
    t.next_insert -= shift;
    t.next_block -= shift;
}

}  // namespace

void start(state& s, unsigned dict_bits, bool ascii) {
    match_tables& t = s.tables;
    t.next_insert = t.next_block = t.next_block + run_gap;
    s.cost.max_distance = (1u << (dict_bits + 6)) - 1;
    s.cost.long_distance = dict_bits == 4   ? tables::distance_k4.data()
                           : dict_bits == 5 ? tables::distance_k5.data()
                                            : tables::distance_k6.data();
    s.cost.literal = ascii ? tables::literal_ascii.data() : tables::literal_binary.data();
}

std::size_t parse(state& s, const std::uint8_t* window, std::size_t history_start, std::size_t block_start,
                  std::size_t n) {
    match_tables& t = s.tables;
    if (t.next_block > last_block_position) shift_positions(t);
    const std::uint32_t block = t.next_block;
    const view v{t, window, block - static_cast<std::uint32_t>(block_start), block + static_cast<std::uint32_t>(n),
                 block - static_cast<std::uint32_t>(block_start - history_start)};
    t.next_block = v.end;
    insert_until(v, block);  // the previous block's last positions
    t.next_insert = block;
    s.best_step[0] = 0;
    std::fill(s.best_step.begin() + 1, s.best_step.begin() + static_cast<std::ptrdiff_t>(n) + 1,
              price_of(no_cost, {0, 0}));
    walk_block({v, s.cost, s.best_step, window + block_start, n, block_start - history_start}, s.lists);
    s.first = trace_back(s.best_step, n, s.chosen);
    return block_size - s.first;
}

const token* tokens(const state& s) { return s.chosen.data() + s.first; }

void restart_positions(state& s, std::uint32_t position) {
    match_tables& t = s.tables;
    for (auto& table : t.latest) table.fill(0);
    t.head.fill(0);
    t.prev.fill(0);
    t.next_block = position - run_gap;
}

}  // namespace dcl_implode_parse
