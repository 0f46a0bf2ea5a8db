// The runtime's extension interface: what native functions use to reach their
// call frame, fetch parameters by number, set their one result, take memory
// and work on array elements. Parameters count from 1.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/value.h"

// A native function takes no native arguments: it reads its frame.
using native_fn = void (*)();

// A symbol-table record: the callable name and the function's entry.
struct symbol {
    std::string_view name;
    native_fn entry;
};

// Parameter type codes as param_info gives them.
inline constexpr int param_character = 1;  // memo too
inline constexpr int param_numeric = 2;
inline constexpr int param_logical = 4;
inline constexpr int param_date = 8;
inline constexpr int param_array = 512;    // objects too
inline constexpr int param_by_reference = 32;

// The current call frame: cell 0 the called symbol, cell 1 self (the object
// of a message, NIL for a plain call), cell n + 1 parameter n.
value_cell* frame_base();
std::uint16_t param_count();
// Where the function leaves its result; NIL when the function starts.
value_cell* return_cell();

// 0 gives param_count; otherwise the type code of parameter n (+32 when it
// was passed by reference), 0 for NIL, code blocks and missing parameters.
int param_info(int n);
// The NUL-terminated bytes of a character or memo parameter in the value's
// own storage; null for anything else. A by-reference parameter first gets a
// private copy stored into its variable; under XSAFE a by-value one is copied
// for the call alone.
char* param_string(int n);
// A string parameter's byte count, else 0.
std::uint16_t param_string_length(int n);
// An integer's low 16 bits; a double truncated toward zero, then its low 16
// bits (0 when it is not finite or its magnitude is 2^32 or more); else 0.
std::int16_t param_int(int n);

// The result becomes a copy of s up to its first NUL; null gives "".
void return_string(const char* s);
// The result becomes a copy of exactly len bytes, NULs kept.
void return_counted_string(const char* p, std::uint16_t len);
void return_int(std::int16_t v);    // sign-extended to 32 bits
void return_long(std::int32_t v);
void return_logical(int f);         // true unless f is 0
void return_nil();                  // the result stays as it is

// Memory blocks, counted by the runtime. On exhaustion neither returns: the
// program ends with the unrecoverable error 5304.
void* mem_alloc_or_abort(std::uint16_t size);  // uncleared
void mem_free(void* p);                         // null ignored
void* ext_alloc(std::uint16_t size);            // zero-filled
void ext_free(void* p, std::uint16_t size);     // size ignored

// Element n of an array (or object) into dst, when cell holds an array with
// at least n elements (n >= 1) and, unless mask is 0xFFFF, the element's type
// shares a bit with mask: gives 1. Otherwise 0 and dst untouched.
int array_fetch(const value_cell* cell, std::uint16_t n, std::uint16_t mask, value_cell* dst);
// src into element n of the array in cell, a memo becoming character (in src
// too): gives 1 when 1 <= n <= the element count, else 0 and nothing stored.
int array_store(value_cell* cell, std::uint16_t n, value_cell* src);

// Runs an application function without parameters, in a frame of its own,
// and drops its result. The caller's parameters and result are not kept
// across it: read parameters before, set the result after.
void enter_application(const symbol& function);
