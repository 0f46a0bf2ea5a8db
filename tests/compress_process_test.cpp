// Bridge behaviour that needs a process of its own: the state before any
// run, and the end of the program when the work buffer cannot be had.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compress/bridge.h"
#include "compress/compress.h"
#include "tests/compress_harness.h"

namespace {

using compress_harness::arg;
using compress_harness::call;

// In a freshly started program (the death test re-executes the binary, so
// no earlier test has touched the bridge) the four values are zero, and the
// exchange callables give 0, the empty string and NIL without writing.
TEST(bridge_DeathTest, before_any_run_everything_is_zero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            register_compress();
            const bool zero = pk_len == 0 && pk_buf == nullptr && pk_dsize == 0 && pk_type == 0;
            const bool size0 = compress_harness::getsize() == 0;
            const bool empty = compress_harness::getbuf().empty();
            const bool nil1 = call("PK_SETBUF", {arg(host::string("abc"))}).type == type_nil;
            const bool nil2 = call("PK_SETBUF", {arg(host::string("abc")), arg(host::integer(3))}).type == type_nil;
            const bool unchanged = pk_len == 0 && pk_buf == nullptr;
            std::fprintf(stderr, "%d%d%d%d%d%d", zero, size0, empty, nil1, nil2, unchanged);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^111111$");
}

struct exhaustion_case {
    const char* callable;
    std::vector<host::argument> args;
};

// With too little memory for the work buffer the runtime ends the program
// from ext_alloc, before R_DATA or W_DATA could run; refused parameters
// still take the buffer, so they end it too.
TEST(bridge_DeathTest, no_memory_for_the_work_buffer_ends_the_program) {
    const exhaustion_case cases[] = {
        {"PK_IMPLODE", {arg(host::integer(4096)), arg(host::integer(0))}},
        {"PK_IMPLODE", {arg(host::integer(1000)), arg(host::integer(0))}},
        {"PK_EXPLODE", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callable);
        const std::string line =
            std::string("^") + c.callable + "\\(0\\) Neopraviteľná chyba 5304: Nedostatok konvenčnej pamäti\n$";
        EXPECT_EXIT(
            {
                register_compress();
                compress_harness::r_data = [] { std::fputs("R_DATA ran\n", stderr); };
                compress_harness::w_data = [] { std::fputs("W_DATA ran\n", stderr); };
                host::set_memory_limit(12000);
                host::call(c.callable, c.args);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1), line);
    }
}

}  // namespace
