// The object slot accessors reached as the application reaches them: messages
// of a class bound to __IVARnn and __SIVARnn by name, sent to its objects, and
// plain calls by name with no object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/runtime.h"
#include "objects/objects.h"

namespace {

// The number of getter and setter pairs, whatever the size of the class they are bound to.
constexpr int last_slot = 50;

// The format must take exactly one int. The longest result, such as __SIVAR50, has nine
// characters, so the buffer has room to spare.
std::string numbered(const char* format, int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}
// The callable names pad the slot to two digits while the message names do not: slot 3 is read by
// __IVAR03 through message V3, and assigned by __SIVAR03 through _V3.
std::string getter_name(int n) { return numbered("__IVAR%02d", n); }
std::string setter_name(int n) { return numbered("__SIVAR%02d", n); }
std::string get(int n) { return numbered("V%d", n); }
std::string set(int n) { return numbered("_V%d", n); }

// A class of the given size whose message Vn reads slot n and _Vn assigns it,
// for every slot 1 to 50, beyond its size too.
host::class_handle class_of_size(std::uint16_t instance_variables) {
    // Each call defines a class under the same name, so tests must go by the returned handle and
    // not by the name.
    const host::class_handle cls = host::define_class("T_SLOTS", instance_variables);
    for (int n = 1; n <= last_slot; ++n) {
        // Binding fails when the callable is not registered, so register_objects has to run before
        // this function.
        EXPECT_TRUE(host::bind_message(cls, get(n), getter_name(n)));
        EXPECT_TRUE(host::bind_message(cls, set(n), setter_name(n)));
    }
    return cls;
}

// True when b is a's very value: same type, width and decimals, and the same
// storage or the same value in the payload member its type uses (a NIL has
// none: what a reader can see of it is its type alone).
bool same_payload(const value_cell& a, const value_cell& b) {
    switch (a.type) {
    case type_nil: return true;
    case type_integer: return a.value.integer == b.value.integer;
    // Compares the bits, not the numbers: 0.0 and -0.0 count as different, and a NaN equals an
    // identical NaN.
    case type_double: return std::memcmp(&a.value.number, &b.value.number, sizeof a.value.number) == 0;
    case type_date: return a.value.date == b.value.date;
    case type_logical: return a.value.logical == b.value.logical;
    // Strings, memos, arrays and blocks must share storage. Two separate strings with the same
    // text are not the same value here, which is how the tests notice an unwanted copy.
    default: return a.holds_storage() && host::same_storage(a, b);
    }
}

::testing::AssertionResult held_exactly(const value_cell& a, const value_cell& b) {
    // The type is settled first, because same_payload reads the payload member chosen by a's type
    // from both cells.
    if (a.type != b.type || a.length != b.length || a.decimals != b.decimals)
        return ::testing::AssertionFailure() << "type " << a.type << " vs " << b.type;
    if (same_payload(a, b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a different value of type " << a.type;
}

// One value of each kind an instance variable may hold.
std::vector<value_cell> sample_values() {
    value_cell list = host::array(2);
    // The second element stays NIL, so the list holds both a set and an unset element.
    host::set_element(list, 1, host::integer(1));
    return {host::integer(-7), host::number(2.5), host::date(2450000), host::logical(true),
            host::string("abc"), host::string(""),  list,                host::block(),
            host::nil()};
}

// Copies the cells, not the bytes behind them. Comparing with this later shows a replaced element,
// but not a string whose bytes were changed in place, since both sides share that storage.
std::vector<value_cell> elements_of(const value_cell& obj) {
    std::vector<value_cell> out;
    for (std::uint16_t n = 1; n <= host::element_count(obj); ++n) out.push_back(host::element(obj, n));
    return out;
}

void expect_elements(const value_cell& obj, const std::vector<value_cell>& expected) {
    // The sizes must agree before the loop indexes expected. A failure leaves only this helper,
    // and the calling test goes on.
    ASSERT_EQ(host::element_count(obj), expected.size());
    for (std::uint16_t n = 1; n <= expected.size(); ++n)
        EXPECT_TRUE(held_exactly(host::element(obj, n), expected[n - 1])) << "element " << n;
}

// Three instance variables holding strings that show when one is overwritten.
value_cell marked_object(host::class_handle cls) {
    value_cell obj = host::make_object(cls);
    // Element 1 gets "old1", element 2 "old2" and so on, so a write to the wrong slot replaces a
    // value that can be recognised.
    for (std::uint16_t n = 1; n <= host::element_count(obj); ++n)
        host::set_element(obj, n, host::string("old" + std::to_string(n)));
    return obj;
}

struct accessors : ::testing::Test {
    std::size_t storage_before = 0;
    host::class_handle three = 0;
    void SetUp() override {
        // The order matters: class_of_size binds messages to callables registered here, and the
        // storage baseline is taken after both, so that setup is not counted against the test.
        register_objects();
        three = class_of_size(3);
        storage_before = host::live_storage();
    }
    void TearDown() override {
        EXPECT_EQ(host::outstanding_blocks(), 0u);
        EXPECT_EQ(host::live_storage(), storage_before);
    }
};

TEST_F(accessors, registers_exactly_the_hundred_names) {
    std::vector<std::string> expected;
    for (int n = 1; n <= last_slot; ++n) expected.push_back(getter_name(n));
    for (int n = 1; n <= last_slot; ++n) expected.push_back(setter_name(n));
    // Sorted to match the order in which callable_names lists its names. Comparing whole lists
    // then catches a missing, an extra and a misspelt name alike.
    std::sort(expected.begin(), expected.end());

    std::vector<std::string> found;
    for (const std::string& name : host::callable_names())
        if (name.starts_with("__IVAR") || name.starts_with("__SIVAR")) found.push_back(name);
    EXPECT_EQ(found, expected);
}

TEST_F(accessors, each_accessor_reaches_its_own_slot) {
    value_cell obj = host::make_object(class_of_size(last_slot));
    // All slots are written before any is read, with a different value in each, such as 700 in
    // slot 7, so two accessors sharing a slot would show.
    for (int n = 1; n <= last_slot; ++n) host::send(obj, set(n), {host::by_value(host::integer(n * 100))});
    for (int n = 1; n <= last_slot; ++n) {
        // Looks at the element directly before using the getter; otherwise a setter and a getter
        // that were wrong in the same way would cancel out.
        EXPECT_EQ(host::element(obj, static_cast<std::uint16_t>(n)).value.integer, n * 100) << "element " << n;
        EXPECT_EQ(host::send(obj, get(n)).value.integer, n * 100) << setter_name(n);
    }
}

TEST_F(accessors, fresh_object_reads_nil) {
    value_cell obj = host::make_object(three);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(host::send(obj, get(n)).type, type_nil) << getter_name(n);
        // A getter ignores arguments: the 1 passed here must be neither stored nor returned.
        EXPECT_EQ(host::send(obj, get(n), {host::by_value(host::integer(1))}).type, type_nil) << "with an argument";
    }
}

TEST_F(accessors, getter_gives_the_element_as_held) {
    for (const value_cell& v : sample_values()) {
        value_cell obj = marked_object(three);
        host::set_element(obj, 3, v);
        // Taken after v is put in place, so the comparison below shows that reading changes no
        // element, the one read included.
        const auto before = elements_of(obj);
        EXPECT_TRUE(held_exactly(host::send(obj, get(3)), v));
        EXPECT_TRUE(held_exactly(host::send(obj, get(3), {host::by_value(host::integer(9))}), v));
        expect_elements(obj, before);
    }
}

TEST_F(accessors, array_from_getter_is_the_object_s_own) {
    value_cell obj = host::make_object(three);
    host::set_element(obj, 3, host::array(2));
    value_cell got = host::send(obj, get(3));
    // Arrays are handed out by sharing, so a write through the result must reach the array the
    // object holds. A getter that copied would leave element 2 NIL.
    host::set_element(got, 2, host::string("through the result"));
    EXPECT_EQ(host::string_bytes(host::element(host::element(obj, 3), 2)), "through the result");
}

TEST_F(accessors, setter_stores_and_gives_back_its_argument) {
    for (const value_cell& v : sample_values()) {
        value_cell obj = marked_object(three);
        auto expected = elements_of(obj);
        // The vector counts from 0 and slots from 1, so this is slot 2. The other two must keep
        // their old marks.
        expected[1] = v;
        EXPECT_TRUE(held_exactly(host::send(obj, set(2), {host::by_value(v)}), v));
        expect_elements(obj, expected);
        EXPECT_TRUE(held_exactly(host::send(obj, get(2)), v));
    }
}

TEST_F(accessors, slots_beyond_the_element_count_change_nothing) {
    // 4 is the first slot past the three elements and 50 the last accessor. The object must not
    // grow, and the setter still gives back its argument although nothing was stored.
    for (int n : {4, 5, last_slot}) {
        value_cell obj = marked_object(three);
        const auto before = elements_of(obj);
        EXPECT_EQ(host::send(obj, get(n)).type, type_nil) << getter_name(n);
        const value_cell v = host::string("new");
        EXPECT_TRUE(held_exactly(host::send(obj, set(n), {host::by_value(v)}), v)) << setter_name(n);
        expect_elements(obj, before);
    }
}

TEST_F(accessors, plain_calls_have_no_object) {
    const value_cell v = host::string("abc");
    for (int n = 1; n <= last_slot; ++n) {
        EXPECT_EQ(host::call(getter_name(n)).type, type_nil) << getter_name(n);
        // The argument must not come back from a getter; only a setter returns what it was given,
        // even without an object to store it in.
        EXPECT_EQ(host::call(getter_name(n), {host::by_value(v)}).type, type_nil) << getter_name(n);
        EXPECT_TRUE(held_exactly(host::call(setter_name(n), {host::by_value(v)}), v)) << setter_name(n);
        EXPECT_EQ(host::call(setter_name(n)).type, type_nil) << setter_name(n);
    }
}

TEST_F(accessors, stored_memo_becomes_character) {
    value_cell obj = marked_object(three);
    const value_cell m = host::memo("memo text");
    const value_cell got = host::send(obj, set(1), {host::by_value(m)});
    const value_cell held = host::element(obj, 1);
    EXPECT_EQ(held.type, type_character);
    EXPECT_EQ(host::string_bytes(held), "memo text");
    // The result is the value as stored, character type included, and shares its storage with the
    // element.
    EXPECT_TRUE(held_exactly(got, held));
}

// The change from memo to character belongs to a successful store. Both ways of storing nothing, a
// slot past the end and a call without an object, must return the memo with its type intact.
TEST_F(accessors, memo_not_stored_comes_back_as_memo) {
    value_cell obj = marked_object(three);
    const auto before = elements_of(obj);
    const value_cell m = host::memo("memo text");
    EXPECT_TRUE(held_exactly(host::send(obj, set(5), {host::by_value(m)}), m));
    EXPECT_TRUE(held_exactly(host::call(setter_name(1), {host::by_value(m)}), m)) << "plain call";
    expect_elements(obj, before);
}

TEST_F(accessors, setter_without_argument_assigns_nil) {
    value_cell obj = marked_object(three);
    auto expected = elements_of(obj);
    // A missing argument counts as NIL and is really assigned: "old1" is replaced, not left alone.
    expected[0] = host::nil();
    EXPECT_EQ(host::send(obj, set(1)).type, type_nil);
    expect_elements(obj, expected);
}

// The second string must appear neither in the result nor in slot 2, where expected still holds
// the old mark.
TEST_F(accessors, setter_takes_only_the_first_argument) {
    value_cell obj = marked_object(three);
    auto expected = elements_of(obj);
    const value_cell first = host::string("first");
    expected[0] = first;
    const value_cell got = host::send(obj, set(1), {host::by_value(first), host::by_value(host::string("second"))});
    EXPECT_TRUE(held_exactly(got, first));
    expect_elements(obj, expected);
}

TEST_F(accessors, argument_by_reference_stores_the_variable_s_value) {
    value_cell obj = marked_object(three);
    value_cell variable = host::string("by reference");
    const value_cell got = host::send(obj, set(2), {host::by_reference(variable)});
    // The element gets the variable's value, sharing its storage, and not a reference to the
    // variable; held_exactly would reject a cell of another type.
    EXPECT_TRUE(held_exactly(host::element(obj, 2), variable));
    EXPECT_TRUE(held_exactly(got, variable));
}

}  // namespace
