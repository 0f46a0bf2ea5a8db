// The text conversion functions: the four conversion tables, their selector,
// and the callables KV_PREVOD, KV_FKOD, KV_CHR, CHN and STRREPL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace text {
// How many bytes of a text KV_FKOD's walk examines: up to the first NUL or
// 0xFF byte, at most 63000.
std::size_t fkod_examined(std::string_view text);
}  // namespace text

// Enters the callables of this folder in the runtime's symbol table.
void register_text();
