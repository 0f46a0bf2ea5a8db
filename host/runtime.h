// The runtime's application interface, used by the front end and the tests:
// make values, call a callable by name, define classes and send messages,
// set runtime options and read the memory accounting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/extend.h"

namespace host {

// An error on the application's side (a string too long, an unknown name).
struct error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Values. A string longer than 65534 bytes is refused with host::error.
value_cell nil();
value_cell integer(std::int32_t v);
value_cell number(double v);
value_cell date(std::int32_t day);
value_cell logical(bool v);
value_cell string(std::string_view bytes);
value_cell memo(std::string_view bytes);
value_cell block();
value_cell array(std::uint16_t count);

// Reading values back.
std::string_view string_bytes(const value_cell& v);  // empty unless a string
std::uint16_t element_count(const value_cell& v);     // 0 unless an array
value_cell element(const value_cell& v, std::uint16_t n);  // NIL when absent
void set_element(value_cell& v, std::uint16_t n, const value_cell& item);
// True when both cells hold the very same string, array or block storage.
bool same_storage(const value_cell& a, const value_cell& b);

// One argument of a call: a value, or a variable passed by reference (@).
struct argument {
    value_cell value;
    value_cell* variable = nullptr;
};
inline argument by_value(const value_cell& v) { return {v, nullptr}; }
inline argument by_reference(value_cell& variable) { return {{}, &variable}; }

// The symbol table: upper-case names, 10 significant characters.
void register_callable(std::string_view name, native_fn entry);
const symbol* find_callable(std::string_view name);  // null when unknown
std::vector<std::string> callable_names();            // sorted

// Calls a callable by name, as the application does; throws host::error for
// an unknown name.
value_cell call(std::string_view name, std::span<const argument> args = {});
value_cell call(std::string_view name, std::initializer_list<argument> args);
value_cell call(const symbol& function, std::span<const argument> args = {});

// Classes: a class has a number of instance variables, and each message is
// bound to a callable by name. Objects are arrays carrying the class handle.
using class_handle = std::uint16_t;
class_handle define_class(std::string_view name, std::uint16_t instance_variables);
bool bind_message(class_handle cls, std::string_view message, std::string_view callable);
value_cell make_object(class_handle cls);
class_handle class_of(const value_cell& v);  // 0 unless an object
// Calls the callable bound to message with the object in the self cell.
value_cell send(const value_cell& object, std::string_view message, std::span<const argument> args = {});
value_cell send(const value_cell& object, std::string_view message, std::initializer_list<argument> args);

// Runtime options.
void set_xsafe(bool on);
bool xsafe();
void set_memory_limit(std::size_t bytes);  // 0: no limit
// The application's own clean-up, run when the runtime ends the program with
// its unrecoverable error, before the runtime writes its line; null: none.
void set_unrecoverable_cleanup(void (*clean_up)());

// Memory accounting: blocks of mem_alloc_or_abort and ext_alloc still held,
// and runtime storage (strings, arrays, blocks) still alive.
std::size_t outstanding_blocks();
std::size_t outstanding_bytes();
std::size_t live_storage();

}  // namespace host
