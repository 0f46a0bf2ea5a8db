// The fixture of the compress tests: the bridge registered, the handlers
// cleared after each test and no memory block left; and the corpus files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "compress/compress.h"
#include "tests/compress_harness.h"
#include "tests/data_file.h"

struct bridge_run : ::testing::Test {
    void SetUp() override { register_compress(); }
    void TearDown() override {
        compress_harness::r_data = nullptr;
        compress_harness::w_data = nullptr;
        EXPECT_EQ(host::outstanding_blocks(), 0u);
    }
};

// A file of the corpus, whole.
inline std::string corpus_file(const std::string& name) { return kv_data::read("corpus/" + name); }
