// Fuzz target for the decoder: arbitrary bytes as a stream, delivered in
// pieces whose size the first input byte chooses; checks the traffic with the
// read and write routines and that the deliveries do not change the result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dcl/dcl.h"
#include "tests/dcl_harness.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Requests of 2048 only, no request after the input ended, pieces of 4096 but
// the last; a refused header reads once and writes nothing.
void check_traffic(const dcl_harness::script& s, std::uint16_t result) {
    check(result <= 4);
    for (std::uint16_t r : s.requests) check(r == 2048);
    for (std::size_t i = 0; i + 1 < s.deliveries.size(); ++i) check(s.deliveries[i] != 0);
    if (result >= 1 && result <= 3) {
        check(s.requests.size() == 1 && s.pieces.empty());
        return;
    }
    check(!s.pieces.empty());
    for (std::size_t i = 0; i + 1 < s.pieces.size(); ++i) check(s.pieces[i].size() == 4096);
    check(s.pieces.back().size() < 4096);
}

std::uint16_t run(dcl_harness::script& s) {
    const std::uint16_t result = dcl_harness::explode(s);
    check_traffic(s, result);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] == 0 ? 2048 : data[0];
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);

    dcl_harness::script whole;
    whole.input = stream;
    const std::uint16_t whole_result = run(whole);
    const std::string output = whole.output();
    // No token writes more than 518 bytes, and every token takes several bits.
    check(output.size() <= 518 * 8 * stream.size());

    dcl_harness::script split;
    split.input = stream;
    split.sizes = {piece < 5 ? 5 : piece};
    split.max_delivery = piece;
    check(run(split) == whole_result);
    check(split.output() == output);
    return 0;
}
