// The object slot accessors: ivar_fetch, ivar_assign and the 100 numbered
// getters and setters.
#pragma once

#include <cstdint>

// Enters the 100 accessors in the runtime's symbol table.
void register_objects();
