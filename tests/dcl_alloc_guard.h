// Counts the heap allocations made through operator new in this test
// program, so a test can show that a codec run allocates nothing.
#pragma once

#include <cstddef>

namespace dcl_alloc_guard {

// Allocations made since the program started.
std::size_t allocations();

}  // namespace dcl_alloc_guard
