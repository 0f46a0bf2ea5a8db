// What the compress test program plays of the application: handlers for its
// R_DATA and W_DATA, one-line calls of the bridge's callables, and an
// application side that feeds an input and collects the output while it
// records every request and every piece.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "host/runtime.h"

namespace compress_harness {

// What R_DATA and W_DATA of the test program do; each test sets them.
inline std::function<void()> r_data;
inline std::function<void()> w_data;

inline value_cell call(std::string_view name, std::initializer_list<host::argument> args = {}) {
    return host::call(name, args);
}
inline host::argument arg(const value_cell& v) { return host::by_value(v); }

inline std::int32_t getsize() { return call("PK_GETSIZE").value.integer; }
inline std::string getbuf() { return std::string(host::string_bytes(call("PK_GETBUF"))); }
inline void setbuf(std::string_view data, std::uint16_t count) {
    call("PK_SETBUF", {arg(host::string(data)), arg(host::integer(count))});
}

// True when v is the logical .F.
inline bool is_false(const value_cell& v) { return v.type == type_logical && v.value.logical == 0; }

// The application's side of a run: R_DATA hands over min(PK_GETSIZE(),
// bytes left, max_delivery) with PK_SETBUF(string, count), W_DATA appends
// PK_GETBUF(); both record what they saw.
struct application {
    std::string input;
    std::size_t max_delivery = std::numeric_limits<std::size_t>::max();
    std::size_t position = 0;
    std::vector<std::int32_t> requests;    // PK_GETSIZE() on entering R_DATA
    std::vector<std::size_t> deliveries;  // bytes handed over, per R_DATA
    std::vector<std::string> pieces;      // PK_GETBUF(), per W_DATA
    std::vector<std::int32_t> piece_sizes;  // PK_GETSIZE(), per W_DATA

    explicit application(std::string data = {}) : input(std::move(data)) {
        r_data = [this] { read(); };
        w_data = [this] { write(); };
    }
    ~application() {
        r_data = nullptr;
        w_data = nullptr;
    }
    application(const application&) = delete;
    application& operator=(const application&) = delete;

    void read() {
        const std::int32_t wanted = getsize();
        requests.push_back(wanted);
        const std::size_t k = std::min({static_cast<std::size_t>(wanted), input.size() - position, max_delivery});
        setbuf(std::string_view(input).substr(position, k), static_cast<std::uint16_t>(k));
        position += k;
        deliveries.push_back(k);
    }
    void write() {
        piece_sizes.push_back(getsize());
        pieces.push_back(getbuf());
    }
    std::string output() const {
        std::string all;
        for (const auto& p : pieces) all += p;
        return all;
    }
    std::vector<std::size_t> piece_lengths() const {
        std::vector<std::size_t> n;
        for (const auto& p : pieces) n.push_back(p.size());
        return n;
    }
};

// Compresses or expands data through the bridge and gives the output.
inline std::string implode(std::string data, std::int32_t dsize, std::int32_t type) {
    application app(std::move(data));
    call("PK_IMPLODE", {arg(host::integer(dsize)), arg(host::integer(type))});
    return app.output();
}
inline std::string explode(std::string stream) {
    application app(std::move(stream));
    call("PK_EXPLODE");
    return app.output();
}

// The first n bytes of a sequence in which no pair of adjacent bytes comes
// twice (every pair of byte values once), so an encoder finds no match in
// it and writes every byte as a literal: in binary mode 9 bits each.
inline std::string no_repeated_pairs(std::size_t n) {
    std::string s;
    for (int a = 0; a < 256 && s.size() < n; ++a) {
        s += static_cast<char>(a);
        for (int b = a + 1; b < 256; ++b) {
            s += static_cast<char>(a);
            s += static_cast<char>(b);
        }
    }
    s.resize(n);
    return s;
}

}  // namespace compress_harness
