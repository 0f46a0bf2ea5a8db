// value_cell: the runtime's record for one value, and the runtime-owned
// storage that strings, arrays and code blocks live in.
#pragma once

#include <cstdint>
#include <vector>

// Type flags of a value_cell.
inline constexpr std::uint16_t type_nil = 0x0000;
inline constexpr std::uint16_t type_integer = 0x0002;
inline constexpr std::uint16_t type_double = 0x0008;
inline constexpr std::uint16_t type_date = 0x0020;
inline constexpr std::uint16_t type_logical = 0x0080;
inline constexpr std::uint16_t type_character = 0x0400;
inline constexpr std::uint16_t type_memo_flag = 0x0800;
inline constexpr std::uint16_t type_memo = type_character | type_memo_flag;
inline constexpr std::uint16_t type_block = 0x1000;
inline constexpr std::uint16_t type_ref_local = 0x2000;
inline constexpr std::uint16_t type_ref_memvar = 0x4000;
inline constexpr std::uint16_t type_array = 0x8000;

// Strings are shorter than this: their storage keeps length + 1 in 16 bits.
inline constexpr std::uint32_t string_limit = 65535;

struct value_cell;
struct symbol;

namespace host::detail {

enum class storage_kind : std::uint8_t { string, array, block };

// Runtime-owned storage, shared by every cell that holds the same value.
struct storage {
    std::uint32_t refs = 1;
    storage_kind kind;
    explicit storage(storage_kind k);
};

// A string's bytes, followed by a NUL, at the very end of the storage's one
// block, so that a byte read or written past the NUL leaves the block.
struct string_storage : storage {
    char* bytes;
    std::uint16_t length;
    // A new storage holding a copy of len bytes from from.
    static string_storage* make(const char* from, std::uint16_t len);
    static void destroy(string_storage* s) noexcept;

private:
    string_storage(std::uint16_t len);
};

// An array's elements; an object is an array whose class handle is not 0.
struct array_storage : storage {
    std::uint16_t class_handle = 0;
    std::vector<value_cell> elements;
    array_storage();
};

void release(storage* s) noexcept;

}  // namespace host::detail

struct value_cell {
    std::uint16_t type = type_nil;
    std::uint16_t length = 0;    // a string's byte count, a number's display width
    std::uint16_t decimals = 0;
    union payload {
        std::int32_t integer;
        double number;
        std::int32_t date;       // day number
        std::uint16_t logical;   // 0 or 1
        host::detail::storage* store;  // character, memo, block, array
        value_cell* ref;         // the variable a reference designates
        const symbol* sym;       // frame cell 0: the called symbol
    } value{};

    value_cell() = default;
    value_cell(const value_cell& other) noexcept : type(other.type), length(other.length), decimals(other.decimals),
                                                   value(other.value) {
        if (holds_storage()) ++value.store->refs;
    }
    value_cell(value_cell&& other) noexcept : type(other.type), length(other.length), decimals(other.decimals),
                                              value(other.value) {
        other.type = type_nil;
        other.length = other.decimals = 0;
        other.value = {};
    }
    value_cell& operator=(const value_cell& other) noexcept {
        if (this != &other) {
            value_cell copy(other);
            *this = static_cast<value_cell&&>(copy);
        }
        return *this;
    }
    value_cell& operator=(value_cell&& other) noexcept {
        if (this != &other) {
            clear();
            type = other.type;
            length = other.length;
            decimals = other.decimals;
            value = other.value;
            other.type = type_nil;
            other.length = other.decimals = 0;
            other.value = {};
        }
        return *this;
    }
    ~value_cell() { clear(); }

    // Makes the cell NIL, giving up its share of any storage.
    void clear() noexcept {
        if (holds_storage()) host::detail::release(value.store);
        type = type_nil;
        length = decimals = 0;
        value = {};
    }

    bool holds_storage() const noexcept { return (type & (type_character | type_block | type_array)) != 0; }
    bool is_character() const noexcept { return (type & type_character) != 0; }
    bool is_array() const noexcept { return type == type_array; }
    bool is_reference() const noexcept { return (type & (type_ref_local | type_ref_memvar)) != 0; }
};
