// A run as a whole: the work buffer held during it and given back, and
// PK_IMPLODE or PK_EXPLODE called from within R_DATA or W_DATA, which must
// leave the run under way undisturbed.
#include <string>
#include <vector>

#include "compress/bridge.h"
#include "tests/compress_fixture.h"

namespace {

using compress_harness::application;
using compress_harness::arg;
using compress_harness::call;

using run_test = bridge_run;

value_cell implode_4096() { return call("PK_IMPLODE", {arg(host::integer(4096)), arg(host::integer(1))}); }
value_cell explode() { return call("PK_EXPLODE"); }

struct memory_case {
    const char* name;
    value_cell (*start)();
    std::string input;
    // Exact bytes outstanding in every callback; one block of this size is all that may be held.
    std::size_t work;
};

TEST_F(run_test, the_work_buffer_is_held_during_the_run_alone) {
    const std::string text = corpus_file("text852.txt").substr(0, 9000);
    const memory_case cases[] = {
        {"implode", implode_4096, text, 35256},
        {"explode", explode, compress_harness::implode(text, 4096, 1), 12574},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        application app(c.input);
        std::vector<std::size_t> seen;
        // Appends a pair per callback, blocks at the even index and bytes at the odd one, which is
        // why the check below steps by 2.
        const auto note = [&] {
            seen.push_back(host::outstanding_blocks());
            seen.push_back(host::outstanding_bytes());
        };
        compress_harness::r_data = [&] {
            note();
            app.read();
        };
        compress_harness::w_data = [&] {
            note();
            app.write();
        };
        EXPECT_TRUE(compress_harness::is_false(c.start()));
        // Without this, a run that called neither routine would skip the loop and pass.
        ASSERT_FALSE(seen.empty());
        for (std::size_t i = 0; i < seen.size(); i += 2) {
            EXPECT_EQ(seen[i], 1u);
            EXPECT_EQ(seen[i + 1], c.work);
        }
        EXPECT_EQ(host::outstanding_blocks(), 0u);
        EXPECT_EQ(host::outstanding_bytes(), 0u);
    }
}

// What a nested call must leave as it found.
struct bridge_values {
    std::uint16_t len, dsize, type;
    std::uint8_t* buf;
    std::size_t blocks;
    // Compares buf by address, so a buffer released and taken elsewhere shows up, but changed
    // contents do not.
    bool operator==(const bridge_values&) const = default;
};
bridge_values now() { return {pk_len, pk_dsize, pk_type, pk_buf, host::outstanding_blocks()}; }

struct nested_case {
    const char* name;
    value_cell (*outer)();
    bool from_r_data;  // else from W_DATA
};

TEST_F(run_test, a_run_started_within_a_run_does_nothing) {
    const std::string text = corpus_file("licences.txt").substr(0, 12000);
    const std::string stream = compress_harness::implode(text, 4096, 1);
    const nested_case cases[] = {
        {"implode, from R_DATA", implode_4096, true},
        {"implode, from W_DATA", implode_4096, false},
        {"explode, from R_DATA", explode, true},
        {"explode, from W_DATA", explode, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool packing = c.outer == implode_4096;
        application app(packing ? text : stream);
        int depth = 0, deepest = 0, nested = 0;
        // Taken once for both starts, the snapshot must still match after the second. Each outer
        // run thus meets a nested call of its own kind and of the other.
        const auto nest = [&] {
            const bridge_values before = now();
            for (auto* start : {implode_4096, explode}) {
                // The outer run returns false too, so this alone cannot tell an ignored call from
                // a completed one; the snapshot and the depth count do that.
                EXPECT_TRUE(compress_harness::is_false(start()));
                EXPECT_TRUE(now() == before);
                ++nested;
            }
        };
        const auto enter = [&](auto&& body) {
            // A callback entered normally takes depth from 0 to 1 and back. If a nested start ran
            // the callbacks, depth would reach 2 and deepest would keep it.
            deepest = std::max(deepest, ++depth);
            body();
            --depth;
        };
        compress_harness::r_data = [&] {
            enter([&] {
                // Nesting comes before the read, so the outer run's own transfer still has to work
                // afterwards.
                if (c.from_r_data) nest();
                app.read();
            });
        };
        compress_harness::w_data = [&] {
            enter([&] {
                if (!c.from_r_data) nest();
                app.write();
            });
        };
        EXPECT_TRUE(compress_harness::is_false(c.outer()));
        EXPECT_GT(nested, 0);
        EXPECT_EQ(deepest, 1) << "R_DATA or W_DATA was entered again";
        // The lambdas hold references to this iteration's locals, so they are dropped before those
        // go out of scope.
        compress_harness::r_data = compress_harness::w_data = nullptr;
        // A packed result is checked by expanding it, an expanded one directly.
        EXPECT_EQ(packing ? compress_harness::explode(app.output()) : app.output(), text);
    }
}

}  // namespace
