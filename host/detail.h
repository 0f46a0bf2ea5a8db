// Internals shared by the runtime's own files; not for native functions.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "host/runtime.h"

namespace host::detail {

// Runs function in a new frame with self and args; gives its result.
value_cell invoke(const symbol& function, const value_cell& self, std::span<const argument> args);

// The name of the callable under way (frame cell 0), or "" outside any call.
std::string_view current_callable();

// Writes the runtime's unrecoverable-error line for code and ends the
// program with exit code 1.
[[noreturn]] void unrecoverable(int code, std::string_view text);

// The callable __CLASSADD, which the symbol table holds from the start.
void classadd();

// Counts storage made and released, for host::live_storage.
extern std::size_t live_storage_count;

}  // namespace host::detail
