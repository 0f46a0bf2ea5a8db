// The two routines behind every accessor: read or assign one element of the
// object in the self cell, the slot number fixed by the caller.
#pragma once

#include <cstdint>

// Copies element n of self into the result; the result stays NIL when self
// is not an array or has fewer than n elements.
void ivar_fetch(std::uint16_t n);

// Stores parameter 1 (NIL when none was passed) into element n of self, when
// self is an array with at least n elements, and gives the value back as the
// store left it.
void ivar_assign(std::uint16_t n);
