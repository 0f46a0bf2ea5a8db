// Placeholder: the encoder is being written.
#include "dcl/dcl.h"
std::uint16_t dcl_implode(dcl_read_fn, dcl_write_fn, std::uint8_t*, std::uint16_t*, std::uint16_t*) { return 0; }
