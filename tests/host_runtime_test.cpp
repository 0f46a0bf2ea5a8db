// The runtime stand-in: parameter and result operations, string sharing,
// frames, application-function entry, memory accounting and the limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "host/runtime.h"

namespace {

// A probe callable: each test sets what it does.
std::function<void()> probe_body;
// A plain function, so it can be registered once per test while the work is swapped through
// probe_body. With probe_body empty, as TearDown leaves it, a call would throw
// std::bad_function_call.
void probe() { probe_body(); }

// Each test here doubles as a leak check: TearDown compares blocks and storage with what was there
// before the test body ran.
struct runtime : ::testing::Test {
    std::size_t storage_before = 0;
    void SetUp() override {
        host::register_callable("t_probe", probe);
        host::set_xsafe(false);
        // Taken last, so that anything registration itself keeps belongs to the baseline and is
        // not counted as a leak of the test.
        storage_before = host::live_storage();
    }
    // Runs after the test body has returned, so its local cells are already destroyed and only
    // storage that really leaked is still counted.
    void TearDown() override {
        // Cleared before the counts below, because a stored lambda may own cells and often refers
        // to locals that no longer exist.
        probe_body = nullptr;
        host::set_xsafe(false);
        EXPECT_EQ(host::outstanding_blocks(), 0u);
        EXPECT_EQ(host::live_storage(), storage_before);
    }
    // Calls the probe with args and gives its result.
    value_cell run(std::function<void()> body, std::initializer_list<host::argument> args = {}) {
        // The body stays in probe_body until the next run or TearDown. Lambdas capturing by
        // reference are fine because the call below finishes before run returns.
        probe_body = std::move(body);
        return host::call("T_PROBE", args);
    }
};

TEST_F(runtime, param_info_gives_type_codes_and_counts) {
    value_cell var = host::string("x");
    int codes[12] = {};
    run(
        [&] {
            // Index 0 asks for the argument count, 1 to 10 for the arguments, and 11 for one that
            // was not passed.
            for (int n = 0; n < 12; ++n) codes[n] = param_info(n);
        },
        {host::by_value(host::string("a")), host::by_value(host::memo("m")), host::by_value(host::integer(1)),
         host::by_value(host::number(1.5)), host::by_value(host::logical(true)), host::by_value(host::date(2450000)),
         host::by_value(host::array(2)), host::by_value(host::nil()), host::by_value(host::block()),
         host::by_reference(var)});
    // Character and memo share code 1, and integer and double share code 2. NIL, a block and a
    // missing argument all give 0, so 0 alone does not tell them apart.
    const int expected[12] = {10, 1, 1, 2, 2, 4, 8, 512, 0, 0, 1 + 32, 0};
    for (int n = 0; n < 12; ++n) EXPECT_EQ(codes[n], expected[n]) << "parameter " << n;
}

// By reference, every kind gives its own code with 32 added.
TEST_F(runtime, param_info_adds_32_for_any_argument_by_reference) {
    value_cell vars[] = {host::integer(5), host::nil(), host::array(1), host::number(2.5)};
    int codes[4] = {};
    run(
        [&] {
            for (int n = 0; n < 4; ++n) codes[n] = param_info(n + 1);
        },
        {host::by_reference(vars[0]), host::by_reference(vars[1]), host::by_reference(vars[2]),
         host::by_reference(vars[3])});
    // A NIL variable by reference gives 32, which sets it apart from a missing argument, whose
    // code is 0.
    const int expected[4] = {2 + 32, 0 + 32, 512 + 32, 2 + 32};
    for (int n = 0; n < 4; ++n) EXPECT_EQ(codes[n], expected[n]) << "parameter " << n + 1;
}

// A number is first cut toward zero, then its low 16 bits are read as signed: 66560 is 0x10400,
// which leaves 0x0400 or 1024, and 32768 is 0x8000, which reads as -32768. Non-finite and huge
// values, and types that are not numeric, give 0.
TEST_F(runtime, param_int_truncates_and_keeps_low_16_bits) {
    struct {
        value_cell arg;
        std::int16_t expected;
    } cases[] = {
        {host::integer(65), 65},
        {host::integer(65601), 65},  // 0x10041
        {host::integer(-1), -1},
        {host::integer(32768), -32768},
        {host::integer(66560), 1024},
        {host::number(3.9), 3},
        {host::number(-3.9), -3},
        {host::number(1024.9), 1024},
        {host::number(65536.5), 0},
        {host::number(4294967295.0), -1},
        {host::number(4294967296.0), 0},
        {host::number(-4294967296.0), 0},
        {host::number(1e300), 0},
        {host::number(std::numeric_limits<double>::infinity()), 0},
        {host::number(-std::numeric_limits<double>::infinity()), 0},
        {host::number(std::nan("")), 0},
        {host::string("65"), 0},
        {host::date(2450000), 0},
        {host::logical(true), 0},
        {host::nil(), 0},
    };
    for (auto& c : cases) {
        // 99 is not among the expected values, so a probe that never ran cannot pass for a correct
        // 0.
        std::int16_t got = 99;
        run([&] { got = param_int(1); }, {host::by_value(c.arg)});
        EXPECT_EQ(got, c.expected) << "type " << c.arg.type;
    }
    std::int16_t missing = 99, by_ref = 0;
    // 259 is 0x103 and needs more than one byte, so a read of the low byte alone would show up as
    // 3.
    value_cell var = host::integer(259);
    run([&] { missing = param_int(2); by_ref = param_int(1); }, {host::by_reference(var)});
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(by_ref, 259);
}

TEST_F(runtime, param_string_shares_storage_by_value_and_copies_by_reference) {
    value_cell a = host::string("abc");
    value_cell shared = a;  // another variable holding the same storage

    // By value the pointer leads straight into the caller's storage, so the write shows in every
    // variable sharing it.
    run([] { param_string(1)[0] = 'X'; }, {host::by_value(a)});
    EXPECT_EQ(host::string_bytes(a), "Xbc");
    EXPECT_EQ(host::string_bytes(shared), "Xbc");

    // By reference the variable is first given storage of its own, so a changes while shared keeps
    // the earlier bytes. From here on the two no longer share, which the next steps build on.
    run([] { param_string(1)[1] = 'Y'; }, {host::by_reference(a)});
    EXPECT_EQ(host::string_bytes(a), "XYc");
    EXPECT_EQ(host::string_bytes(shared), "Xbc") << "the by-reference write went to a private copy";
    EXPECT_FALSE(host::same_storage(a, shared));

    host::set_xsafe(true);
    run([] { param_string(1)[2] = 'Z'; }, {host::by_value(a)});
    EXPECT_EQ(host::string_bytes(a), "XYc") << "under XSAFE a by-value string is copied for the call";
    run([] { param_string(1)[2] = 'Z'; }, {host::by_reference(a)});
    EXPECT_EQ(host::string_bytes(a), "XYZ");
}

TEST_F(runtime, param_string_pointer_is_stable_within_a_call) {
    value_cell a = host::string("abc");
    // Keeps the storage shared, so the first param_string has to make a copy. The repeated calls
    // must then return that copy instead of making another, or pointers already handed out would
    // go stale.
    value_cell other = a;
    for (bool xsafe : {false, true}) {
        host::set_xsafe(xsafe);
        run(
            [] {
                char* first = param_string(1);
                EXPECT_EQ(first, param_string(1));
                EXPECT_EQ(first, param_string(1));
                EXPECT_EQ(first[3], '\0');
            },
            {host::by_reference(a)});
    }
}

TEST_F(runtime, param_string_of_other_types_is_null) {
    run(
        [] {
            // Only four arguments are passed, so n = 5 covers the missing one, which behaves like
            // an argument of the wrong type.
            for (int n = 1; n <= 5; ++n) {
                EXPECT_EQ(param_string(n), nullptr) << n;
                EXPECT_EQ(param_string_length(n), 0) << n;
            }
        },
        {host::by_value(host::integer(1)), host::by_value(host::array(1)), host::by_value(host::nil()),
         host::by_value(host::block())});
    // The explicit size keeps the NUL inside the std::string. The length comes from the stored
    // count, not from a search for the first NUL, which would give 1.
    run([] { EXPECT_EQ(param_string_length(1), 4); }, {host::by_value(host::string(std::string("a\0bc", 4)))});
}

TEST_F(runtime, return_operations) {
    // A body that sets no result leaves NIL, the same as an explicit return_nil.
    EXPECT_EQ(run([] {}).type, type_nil);
    EXPECT_EQ(run([] { return_nil(); }).type, type_nil);
    EXPECT_EQ(host::string_bytes(run([] { return_string(nullptr); })), "");
    // Without a count the text ends at its first NUL; the counted form on the next line keeps all
    // five bytes.
    EXPECT_EQ(host::string_bytes(run([] { return_string("ab\0cd"); })), "ab");
    EXPECT_EQ(host::string_bytes(run([] { return_counted_string("ab\0cd", 5); })), std::string("ab\0cd", 5));
    // The 16-bit pattern 0xFFFF is -1 and must keep its sign when widened into the integer cell,
    // not turn into 65535.
    value_cell i = run([] { return_int(static_cast<std::int16_t>(0xFFFF)); });
    EXPECT_EQ(i.type, type_integer);
    EXPECT_EQ(i.value.integer, -1);
    EXPECT_EQ(run([] { return_long(630000000); }).value.integer, 630000000);
    // Any nonzero argument is stored as exactly 1, so callers may compare the logical with 1.
    value_cell l = run([] { return_logical(5); });
    EXPECT_EQ(l.type, type_logical);
    EXPECT_EQ(l.value.logical, 1);
    EXPECT_EQ(run([] { return_logical(0); }).value.logical, 0);
}

// The frame holds the symbol in cell 0, self in cell 1 and the parameters from cell 2 on, so
// parameter n is in cell n + 1 and the integer 7, the second one, is in cell 3. Self is NIL here
// because no object is involved.
TEST_F(runtime, frame_cells_hold_symbol_self_and_parameters) {
    run(
        [] {
            EXPECT_EQ(frame_base()[0].value.sym->name, "T_PROBE");
            EXPECT_EQ(frame_base()[1].type, type_nil);
            EXPECT_EQ(param_count(), 2);
            EXPECT_EQ(frame_base()[3].value.integer, 7);
            EXPECT_EQ(return_cell()->type, type_nil);
        },
        {host::by_value(host::string("a")), host::by_value(host::integer(7))});
}

TEST_F(runtime, symbol_names_are_upper_case_with_ten_significant_characters) {
    // Kept as T_LONGNAME: raised to upper case and cut after the tenth character. Lookups are cut
    // the same way, so any longer name with these ten characters finds it.
    host::register_callable("t_longname_abc", probe);
    EXPECT_NE(host::find_callable("T_LONGNAMEXYZ"), nullptr) << "only 10 characters count";
    EXPECT_EQ(host::find_callable("T_LONGNAMF"), nullptr);
    // Nine characters are a different name: the limit cuts long names but does not make a short
    // one match as a prefix.
    EXPECT_EQ(host::find_callable("T_LONGNAM"), nullptr);
    const symbol* s = host::find_callable("T_LONGNAME_whatever");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, "T_LONGNAME");
    EXPECT_EQ(host::find_callable("t_probe"), host::find_callable("T_PROBE"));
    EXPECT_THROW(host::call("NO_SUCH_FN"), host::error);
    const auto names = host::callable_names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // __CLASSADD is exactly ten characters long, so it is listed uncut.
    EXPECT_NE(std::find(names.begin(), names.end(), "__CLASSADD"), names.end());
}

// An application function for the entry test.
std::function<void()> app_body;
void app_function() { app_body(); }
// Built directly and not registered, because enter_application takes the symbol itself and no
// lookup by name is involved.
const symbol app_symbol{"T_APPFN", app_function};

TEST_F(runtime, entering_an_application_function_loses_the_callers_parameters_and_result) {
    value_cell var = host::string("keep");
    // Starts at -1 so that the expected 0 proves the application function really ran.
    int inner_count = -1;
    std::string_view inner_name;
    app_body = [&] {
        inner_count = param_count();
        inner_name = frame_base()[0].value.sym->name;
        return_int(5);  // dropped
    };
    run(
        [&] {
            // Set before the entry so that its loss can be seen afterwards; a result that must
            // survive has to be set after enter_application.
            return_int(1);
            enter_application(app_symbol);
            EXPECT_EQ(param_info(1), 0) << "parameters are not kept across the call";
            EXPECT_EQ(param_string(1), nullptr);
            EXPECT_EQ(param_int(2), 0);
            EXPECT_EQ(return_cell()->type, type_nil) << "nor the result";
        },
        {host::by_value(host::string("abc")), host::by_value(host::integer(9)), host::by_reference(var)});
    EXPECT_EQ(inner_count, 0);
    EXPECT_EQ(inner_name, "T_APPFN");
    EXPECT_EQ(host::string_bytes(var), "keep") << "the caller's variables are untouched";
    // TearDown clears only probe_body, so a test that sets app_body must drop it itself; its
    // lambda refers to locals of this test.
    app_body = nullptr;
}

TEST_F(runtime, application_functions_may_call_native_functions) {
    int nested = 0;
    app_body = [&] {
        value_cell r = host::call("T_PROBE", {host::by_value(host::integer(3))});
        nested = r.value.integer;
    };
    run([&] {
        // Outer and nested calls run the same probe_body, so this flag tells them apart. The outer
        // call sets it and enters the application function, which calls T_PROBE with 3; that
        // nested call takes the short branch and returns 6.
        static bool inner = false;
        if (inner) {
            return_int(param_int(1) * 2);
            return;
        }
        inner = true;
        enter_application(app_symbol);
        // Put back so that a repeated run of the test in the same process starts with the outer
        // branch again.
        inner = false;
        return_int(42);
    });
    EXPECT_EQ(nested, 6);
    app_body = nullptr;
}

TEST_F(runtime, memory_blocks_are_counted_and_ext_alloc_is_zero_filled) {
    run([] {
        // A block of the size asked for below, dirtied and given back, so that
        // the allocator is likely to hand the same bytes out again.
        void* dirty = mem_alloc_or_abort(300);
        std::memset(dirty, 0xA5, 300);
        mem_free(dirty);
        void* a = mem_alloc_or_abort(100);
        auto* b = static_cast<unsigned char*>(ext_alloc(300));
        EXPECT_EQ(host::outstanding_blocks(), 2u);
        // The sum of the sizes asked for, 100 + 300, without any overhead; the dirtied block was
        // freed and no longer counts.
        EXPECT_EQ(host::outstanding_bytes(), 400u);
        // ASSERT_EQ leaves only this lambda. On a failure both blocks stay allocated, so TearDown
        // would report them as well.
        for (int i = 0; i < 300; ++i) ASSERT_EQ(b[i], 0) << "byte " << i;
        mem_free(a);
        ext_free(b, 1);  // the size is ignored
        mem_free(nullptr);
        EXPECT_EQ(host::outstanding_bytes(), 0u);
    });
}

TEST_F(runtime, exhausted_memory_ends_the_program_with_error_5304) {
    // The statement runs in a child process, so neither the lowered limit nor the exit reaches the
    // other tests. The first 600 bytes fit under 1000; the next request would make 1200 and ends
    // the program.
    EXPECT_EXIT(
        {
            host::set_memory_limit(1000);
            run([] {
                mem_alloc_or_abort(600);
                ext_alloc(600);
            });
        },
        ::testing::ExitedWithCode(1), "^T_PROBE\\(0\\) Neopraviteľná chyba 5304: Nedostatok konvenčnej pamäti\n$");
}

TEST_F(runtime, arrays_fetch_and_store_elements) {
    value_cell arr = host::array(2);
    host::set_element(arr, 1, host::number(2.5));
    value_cell dst = host::integer(77);
    EXPECT_EQ(array_fetch(&arr, 1, 0xFFFF, &dst), 1);
    EXPECT_EQ(dst.type, type_double);
    EXPECT_EQ(array_fetch(&arr, 2, 0xFFFF, &dst), 1);
    EXPECT_EQ(dst.type, type_nil) << "NIL is fetched with the mask 0xFFFF";
    dst = host::integer(77);
    // Valid indices are 1 to 2 here. Zero, one past the end and the largest 16-bit value must all
    // fail, and dst is set to 77 beforehand to show that failure leaves it alone.
    for (std::uint16_t n : {0, 3, 65535}) EXPECT_EQ(array_fetch(&arr, n, 0xFFFF, &dst), 0);
    value_cell not_array = host::string("x");
    EXPECT_EQ(array_fetch(&not_array, 1, 0xFFFF, &dst), 0);
    EXPECT_EQ(dst.value.integer, 77) << "dst untouched on failure";

    value_cell m = host::memo("text");
    EXPECT_EQ(array_store(&arr, 2, &m), 1);
    EXPECT_EQ(m.type, type_character) << "a stored memo becomes character, in src too";
    EXPECT_EQ(host::element(arr, 2).type, type_character);
    // Only the type changes on the way in; the text is not copied, so the element and the source
    // cell still share one storage.
    EXPECT_TRUE(host::same_storage(host::element(arr, 2), m));
    value_cell m2 = host::memo("x");
    EXPECT_EQ(array_store(&arr, 3, &m2), 0);
    EXPECT_EQ(m2.type, type_memo) << "nothing stored, nothing changed";
}

// Reads self from cell 1 of the frame, so the result shows which object the message was sent to.
void self_probe() { return_int(static_cast<std::int16_t>(host::element_count(frame_base()[1]))); }

TEST_F(runtime, classes_bind_messages_and_send_puts_the_object_in_self) {
    host::register_callable("t_selfcnt", self_probe);
    const auto cls = host::define_class("T_CLASS", 3);
    EXPECT_TRUE(host::bind_message(cls, "count", "T_SELFCNT"));
    // The function is looked up when the message is bound. A failed binding leaves no message
    // behind, which is why sending OTHER below throws.
    EXPECT_FALSE(host::bind_message(cls, "other", "NO_SUCH_FN"));
    value_cell obj = host::make_object(cls);
    EXPECT_EQ(host::class_of(obj), cls);
    EXPECT_EQ(host::element_count(obj), 3);
    for (std::uint16_t n = 1; n <= 3; ++n) EXPECT_EQ(host::element(obj, n).type, type_nil);
    EXPECT_EQ(host::send(obj, "COUNT").value.integer, 3);
    EXPECT_THROW(host::send(obj, "OTHER"), host::error);
    // An array of the same size is still not an object: it has no class in which to look up the
    // message.
    EXPECT_THROW(host::send(host::array(3), "COUNT"), host::error);

    // The same binding through the callable __CLASSADD.
    value_cell ok = host::call("__CLASSADD", {host::by_value(host::integer(cls)), host::by_value(host::string("n")),
                                              host::by_value(host::string("t_selfcnt"))});
    EXPECT_EQ(ok.value.logical, 1);
    EXPECT_EQ(host::send(obj, "N").value.integer, 3);
    // An unknown class handle is reported as a false result, not as an exception.
    value_cell bad = host::call("__CLASSADD", {host::by_value(host::integer(999)), host::by_value(host::string("n")),
                                               host::by_value(host::string("t_selfcnt"))});
    EXPECT_EQ(bad.value.logical, 0);
}

TEST_F(runtime, strings_longer_than_65534_bytes_are_refused) {
    // The longest length allowed; one byte more is refused, and memos have a limit too.
    EXPECT_NO_THROW(host::string(std::string(65534, 'a')));
    EXPECT_THROW(host::string(std::string(65535, 'a')), host::error);
    EXPECT_THROW(host::memo(std::string(70000, 'a')), host::error);
}

}  // namespace
