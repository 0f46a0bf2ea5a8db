// The text conversion functions: the four conversion tables, their selector,
// and the callables KV_PREVOD, KV_FKOD, KV_CHR, CHN and STRREPL.
#pragma once

#include <cstddef>
#include <cstdint>

namespace text {
// KV_FKOD examines at most this many bytes of a text.
inline constexpr std::size_t fkod_examined_limit = 63000;
}  // namespace text

// Enters the callables of this folder in the runtime's symbol table.
void register_text();
