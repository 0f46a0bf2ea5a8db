// The test program's application functions R_DATA and W_DATA, bound at
// build time as the bridge expects: each forwards to the handler the
// running test has set.
#include "compress/compress.h"
#include "tests/compress_harness.h"

void R_DATA() {
    if (compress_harness::r_data) compress_harness::r_data();
}

void W_DATA() {
    if (compress_harness::w_data) compress_harness::w_data();
}
