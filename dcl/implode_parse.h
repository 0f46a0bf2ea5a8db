// The encoder's parser: finds matches in the window and chooses, block by
// block, the coding of least bits (a shortest path over the block's
// positions, priced with the format's fixed code lengths).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dcl_implode_parse {

// One coding step: a literal (length 1) or a match of length 2..516 at
// distance 1..dictionary size - 1.
struct token {
    std::uint16_t length;
    std::uint16_t distance;
};

// A run's parser state: match tables over the last two blocks, the
// pricing of the run's mode and one block's scratch (some 1.1 MB).
struct state;

// Lends a run the state it parses in, for as long as the lease lives: the
// thread's own, or, for a run started while another is under way on the
// same thread (from within its read or write routine), a fresh one of its
// own from the heap. Runs on different threads thus never share a state.
class state_lease {
public:
    state_lease();
    ~state_lease();
    state_lease(const state_lease&) = delete;
    state_lease& operator=(const state_lease&) = delete;
    state& get() const { return *state_; }

private:
    state* state_;
    std::unique_ptr<state> owned_;  // the nested run's own
};

// Starts a run with the dictionary code (4, 5 or 6) and literal mode given:
// nothing of earlier runs in s is within its reach, so the run gives the
// stream it gives alone.
void start(state& s, unsigned dict_bits, bool ascii);

// Parses the block window[block_start, block_start + n), n <= 4096. Matches
// may reach back to window[history_start]; the parser remembers positions of
// earlier blocks, so the caller must keep them in place relative to the
// block (the window slides by whole blocks). The 16 bytes after the block
// must be readable (their values do not matter). Gives the number of
// tokens, stored in order at tokens().
std::size_t parse(state& s, const std::uint8_t* window, std::size_t history_start, std::size_t block_start,
                  std::size_t n);
const token* tokens(const state& s);

// Stream positions run on from run to run; a block that would start past
// this one has the tables' positions shifted back first.
inline constexpr std::uint32_t last_block_position = 0xFFFF'FFFFu - 4 * 4096;

// For tests of that shift: empties the tables and has the next run start at
// stream position `position` (at least 8192, at most last_block_position +
// 4096).
void restart_positions(state& s, std::uint32_t position);

}  // namespace dcl_implode_parse
