// The end of the walk that KV_PREVOD and KV_FKOD share: the first NUL or 0xFF
// byte of a text, or a limit, whichever comes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace text {

// Eight bytes at once, for skipping runs of bytes below 0x80.
inline constexpr std::uint64_t high_bits = 0x8080808080808080u;

inline std::uint64_t load_word(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The index of the first NUL or 0xFF among the first `limit` bytes of s, or
// limit when there is none. s must be NUL-terminated or hold `limit` bytes:
// nothing beyond the first NUL or the limit is read.
inline std::size_t walk_end(const unsigned char* s, std::size_t limit) {
    const std::size_t nul = strnlen(reinterpret_cast<const char*>(s), limit);
    const void* ff = std::memchr(s, 0xFF, nul);
    return ff ? static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - s) : nul;
}

}  // namespace text
