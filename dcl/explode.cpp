// Placeholder: the decoder is being written.
#include "dcl/dcl.h"
std::uint16_t dcl_explode(dcl_read_fn, dcl_write_fn, std::uint8_t*) { return 0; }
