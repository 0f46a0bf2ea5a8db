// Shared by the text tests: a fixture that registers the text callables and
// checks that every call gives back its memory, and byte-string helpers.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "host/runtime.h"
#include "text/text.h"

namespace text_test {

// A string of the given byte values.
inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Each test starts without XSAFE and ends with no memory block outstanding
// and as much runtime storage alive as before it.
struct text_fixture : ::testing::Test {
    std::size_t storage_before = 0;
    void SetUp() override {
        register_text();
        host::set_xsafe(false);
        storage_before = host::live_storage();
    }
    void TearDown() override {
        host::set_xsafe(false);
        EXPECT_EQ(host::outstanding_blocks(), 0u);
        EXPECT_EQ(host::live_storage(), storage_before);
    }
};

// The result's bytes when it is a character value; a marker otherwise.
inline std::string result_text(const value_cell& v) {
    return v.type == type_character ? std::string(host::string_bytes(v)) : std::string("<not a string>");
}

}  // namespace text_test
