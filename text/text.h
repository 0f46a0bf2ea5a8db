// The text conversion functions: the four conversion tables, their selector,
// and the callables KV_PREVOD, KV_FKOD, KV_CHR, CHN and STRREPL.
#pragma once

#include <cstdint>

// Enters the callables of this folder in the runtime's symbol table.
void register_text();
