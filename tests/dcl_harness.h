// Scripted read and write routines for driving the codec in tests: the read
// routine delivers a prepared input in deliveries of chosen sizes and records
// every request; the write routine records every piece.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "dcl/dcl.h"

namespace dcl_harness {

struct script {
    std::string input;  // the bytes the read routine hands over, in order
    // Sizes of the first deliveries, in order (each still capped by the
    // request and by the bytes left); after them, at most max_delivery.
    std::vector<std::size_t> sizes;
    std::size_t max_delivery = std::numeric_limits<std::size_t>::max();
    // Called at the start of each read and each write, with the number of
    // that routine's earlier calls (none when empty).
    std::function<void(std::size_t)> on_read;
    std::function<void(std::size_t)> on_write;

    std::size_t position = 0;
    std::vector<std::uint16_t> requests;    // count on entry, per read
    std::vector<std::uint16_t> deliveries;  // bytes placed, per read
    std::vector<std::string> pieces;        // bytes taken, per write

    std::string output() const {
        std::string all;
        for (const auto& p : pieces) all += p;
        return all;
    }
    std::vector<std::size_t> piece_sizes() const {
        std::vector<std::size_t> s;
        for (const auto& p : pieces) s.push_back(p.size());
        return s;
    }
};

// The script of the run under way on this thread.
inline thread_local script* active = nullptr;

inline std::uint16_t read(std::uint8_t* buffer, std::uint16_t* count) {
    script& s = *active;
    const std::size_t call = s.requests.size();
    if (s.on_read) s.on_read(call);
    s.requests.push_back(*count);
    std::size_t n = call < s.sizes.size() ? s.sizes[call] : s.max_delivery;
    n = std::min({n, std::size_t{*count}, s.input.size() - s.position});
    std::memcpy(buffer, s.input.data() + s.position, n);
    s.position += n;
    s.deliveries.push_back(static_cast<std::uint16_t>(n));
    return static_cast<std::uint16_t>(n);
}

inline void write(std::uint8_t* buffer, std::uint16_t* count) {
    script& s = *active;
    if (s.on_write) s.on_write(s.pieces.size());
    s.pieces.emplace_back(reinterpret_cast<const char*>(buffer), *count);
}

// Makes s the script of this thread's run for as long as it lives; a run
// started from within another's routine has its own, and the outer one's
// comes back after it.
class acting {
public:
    explicit acting(script& s) : outer_(active) { active = &s; }
    ~acting() { active = outer_; }
    acting(const acting&) = delete;
    acting& operator=(const acting&) = delete;

private:
    script* outer_;
};

// Runs one compression or expansion of s with a zero-filled work buffer
// (for implode, one filled with `fill` when given).
inline std::uint16_t implode(script& s, std::uint16_t type, std::uint16_t dsize, std::uint8_t fill = 0) {
    std::vector<std::uint8_t> work(dcl_implode_work_size, fill);
    const acting a(s);
    return dcl_implode(read, write, work.data(), &type, &dsize);
}

inline std::uint16_t explode(script& s) {
    std::vector<std::uint8_t> work(dcl_explode_work_size);
    const acting a(s);
    return dcl_explode(read, write, work.data());
}

// Compresses input whole (deliveries as large as asked) and gives the stream.
inline std::string compress(std::string_view input, std::uint16_t type, std::uint16_t dsize) {
    script s;
    s.input = std::string(input);
    implode(s, type, dsize);
    return s.output();
}

// Expands a stream whole and gives the bytes written.
inline std::string expand(std::string_view stream, std::uint16_t* result = nullptr) {
    script s;
    s.input = std::string(stream);
    const std::uint16_t r = explode(s);
    if (result) *result = r;
    return s.output();
}

}  // namespace dcl_harness
