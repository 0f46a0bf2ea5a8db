// Round trip under libFuzzer: implode arbitrary bytes, explode the stream,
// and demand the bytes back, in all six modes and with arbitrary delivery
// sizes on both sides. The first 5 bytes of the fuzz input choose the mode
// (byte 0), the implode delivery sizes (bytes 1-2: a seed) and the explode
// delivery sizes (bytes 3-4); the rest is the data.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dcl/dcl.h"

namespace {

// A delivery size from 1 to `most`, drawn from a small generator so that
// sizes vary from call to call.
struct sizes {
    std::uint32_t state;
    std::size_t most;
    std::size_t next() {
        state = state * 1103515245u + 12345u;
        const std::size_t pick = (state >> 16) % 4;
        const std::size_t n = pick == 0 ? most : pick == 1 ? 1 : (state >> 8) % most + 1;
        return std::max<std::size_t>(n, 1);
    }
};

struct channel {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    sizes deliveries{0, 1};
    bool first = true;
    std::size_t first_least = 0;  // the least the first delivery holds
    std::vector<std::uint8_t> out;
};
channel* under_way = nullptr;

std::uint16_t read_channel(std::uint8_t* buffer, std::uint16_t* count) {
    channel& c = *under_way;
    std::size_t n = c.deliveries.next();
    if (c.first) n = std::max(n, c.first_least);
    c.first = false;
    n = std::min({n, std::size_t{*count}, c.size - c.position});
    std::memcpy(buffer, c.data + c.position, n);
    c.position += n;
    return static_cast<std::uint16_t>(n);
}

void write_channel(std::uint8_t* buffer, std::uint16_t* count) {
    under_way->out.insert(under_way->out.end(), buffer, buffer + *count);
}

constexpr std::uint16_t dictionaries[3] = {1024, 2048, 4096};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    std::uint16_t type = data[0] & 1;
    std::uint16_t dsize = dictionaries[(data[0] >> 1) % 3];

    channel in;
    in.data = data + 5;
    in.size = size - 5;
    in.deliveries = {static_cast<std::uint32_t>(data[1] | data[2] << 8), 4096};
    std::vector<std::uint8_t> work(dcl_implode_work_size);
    under_way = &in;
    if (dcl_implode(read_channel, write_channel, work.data(), &type, &dsize) != 0) std::abort();

    channel back;
    back.data = in.out.data();
    back.size = in.out.size();
    back.deliveries = {static_cast<std::uint32_t>(data[3] | data[4] << 8), 2048};
    back.first_least = 5;  // the decoder needs the header and a little more at once
    std::vector<std::uint8_t> explode_work(dcl_explode_work_size);
    under_way = &back;
    const std::uint16_t result = dcl_explode(read_channel, write_channel, explode_work.data());
    under_way = nullptr;

    const bool empty = in.size == 0;  // its 4-byte stream is refused as too short
    if (result != (empty ? 3 : 0)) std::abort();
    if (back.out.size() != in.size || !std::equal(back.out.begin(), back.out.end(), in.data)) std::abort();
    return 0;
}
