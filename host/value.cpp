// Runtime-owned storage of strings, arrays and blocks, and the making and
// reading of values on the application's side.
#include <cstring>
#include <new>
#include <string>

#include "host/detail.h"

namespace host::detail {

// Makes and reads value cells and manages the counted storage behind strings, arrays and blocks.
// Constructing a storage raises the live count; release lowers it when the last reference goes,
// then disposes of the storage by its kind. A string's object and bytes share one block, which may
// return to a small pool for the next string. The readers check a cell's type before they touch
// its storage.
std::size_t live_storage_count = 0;

storage::storage(storage_kind k) : kind(k) { ++live_storage_count; }

// The bytes start right behind the object itself, so a string_storage must be built in a block
// with room for them, as make does.
string_storage::string_storage(std::uint16_t len)
    : storage(storage_kind::string), bytes(reinterpret_cast<char*>(this + 1)), length(len) {}

namespace {

// Blocks of released strings kept for reuse, by size class (powers of two),
// since the callbacks of a compression make and drop a string of up to 4096
// bytes for every exchange. Under AddressSanitizer every string gets a block
// of its exact size instead, so that a byte past its NUL is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool reuse_blocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool reuse_blocks = false;
#else
constexpr bool reuse_blocks = true;
#endif
#else
constexpr bool reuse_blocks = true;
#endif

constexpr unsigned smallest_class = 6;  // 64 bytes
constexpr unsigned size_classes = 12;   // up to 128 KiB, above any string
constexpr unsigned kept_per_class = 8;

struct free_blocks {
    void* blocks[kept_per_class];
    unsigned count = 0;
};
free_blocks kept[size_classes];

// The smallest class whose blocks hold the given bytes: 64 gives 0, 65 gives 1, and 4121 gives 7,
// whose blocks have 8192 bytes.
unsigned class_of(std::size_t bytes) {
    unsigned c = 0;
    while ((std::size_t{1} << (smallest_class + c)) < bytes) ++c;
    return c;
}

void* take_block(std::size_t bytes) {
    if (!reuse_blocks) return ::operator new(bytes);
    free_blocks& k = kept[class_of(bytes)];
    if (k.count) return k.blocks[--k.count];
    // Allocates the full class size rather than the bytes asked for, because the block may later
    // serve a larger string of the same class: one first taken for 70 bytes can be reused for 120.
    return ::operator new(std::size_t{1} << (smallest_class + class_of(bytes)));
}

// The size must be the one given to take_block, or the block lands in a class whose strings may
// not fit it.
void give_block(void* block, std::size_t bytes) {
    if (reuse_blocks) {
        free_blocks& k = kept[class_of(bytes)];
        if (k.count < kept_per_class) {
            k.blocks[k.count++] = block;
            return;
        }
    }
    ::operator delete(block);
}

}  // namespace

string_storage* string_storage::make(const char* from, std::uint16_t len) {
    void* block = take_block(sizeof(string_storage) + std::size_t{len} + 1);
    auto* s = new (block) string_storage(len);
    // An empty view may carry a null pointer, which memcpy must not get even for zero bytes.
    if (len != 0) std::memcpy(s->bytes, from, len);
    s->bytes[len] = '\0';
    return s;
}

void string_storage::destroy(string_storage* s) noexcept {
    // Same sum as in make, so the block returns to its own class; it is worked out first because
    // length cannot be read once the destructor has run.
    const std::size_t bytes = sizeof(string_storage) + std::size_t{s->length} + 1;
    s->~string_storage();
    give_block(s, bytes);
}

array_storage::array_storage() : storage(storage_kind::array) {}

// The caller gives up one reference and must not use the pointer afterwards unless it holds
// another. Strings go through destroy, since their memory comes from take_block and is larger than
// the object; arrays and blocks were made with plain new.
void release(storage* s) noexcept {
    if (--s->refs != 0) return;
    --live_storage_count;
    switch (s->kind) {
        case storage_kind::string: string_storage::destroy(static_cast<string_storage*>(s)); break;
        case storage_kind::array: delete static_cast<array_storage*>(s); break;
        case storage_kind::block: delete s; break;
    }
}

}  // namespace host::detail

namespace host {

using detail::array_storage;
using detail::string_storage;

value_cell nil() { return {}; }

namespace {

// A cell of a scalar type with its display width; the caller sets its value.
value_cell scalar(std::uint16_t type, std::uint16_t width) {
    value_cell c;
    c.type = type;
    c.length = width;
    return c;
}

}  // namespace

value_cell integer(std::int32_t v) {
    value_cell c = scalar(type_integer, 10);
    c.value.integer = v;
    return c;
}

value_cell number(double v) {
    value_cell c = scalar(type_double, 10);
    c.value.number = v;
    return c;
}

value_cell date(std::int32_t day) {
    value_cell c = scalar(type_date, 8);
    c.value.date = day;
    return c;
}

value_cell logical(bool v) {
    value_cell c = scalar(type_logical, 1);
    c.value.logical = v ? 1 : 0;
    return c;
}

static value_cell make_string(std::string_view bytes, std::uint16_t type) {
    // Refuses the size before it is cut to 16 bits, where 65537 bytes would turn into a length of
    // 1.
    if (bytes.size() >= string_limit)
        throw error("string of " + std::to_string(bytes.size()) + " bytes is too long for the runtime (at most " +
                    std::to_string(string_limit - 1) + ")");
    value_cell c;
    const auto len = static_cast<std::uint16_t>(bytes.size());
    c.value.store = string_storage::make(bytes.data(), len);
    // Set only once the storage exists, so the cell is still NIL if make throws.
    c.type = type;
    c.length = len;
    return c;
}

value_cell string(std::string_view bytes) { return make_string(bytes, type_character); }
value_cell memo(std::string_view bytes) { return make_string(bytes, type_memo); }

value_cell block() {
    value_cell c;
    c.value.store = new detail::storage(detail::storage_kind::block);
    c.type = type_block;
    return c;
}

value_cell array(std::uint16_t count) {
    value_cell c;
    auto* a = new array_storage();
    a->elements.resize(count);
    c.value.store = a;
    c.type = type_array;
    return c;
}

// The view points into the storage and dangles once the last cell holding it is gone, so do not
// take it from a temporary cell.
std::string_view string_bytes(const value_cell& v) {
    if (!v.is_character()) return {};
    const auto* s = static_cast<const string_storage*>(v.value.store);
    return {s->bytes, v.length};
}

// Gives a writable pointer even for a const cell, as the cell only refers to the array. A write
// through it, as in set_element, shows in every cell that holds the same storage.
static array_storage* array_of(const value_cell& v) {
    return v.is_array() ? static_cast<array_storage*>(v.value.store) : nullptr;
}

std::uint16_t element_count(const value_cell& v) {
    const auto* a = array_of(v);
    return a ? static_cast<std::uint16_t>(a->elements.size()) : 0;
}

value_cell element(const value_cell& v, std::uint16_t n) {
    const auto* a = array_of(v);
    if (!a || n == 0 || n > a->elements.size()) return {};
    return a->elements[n - 1];
}

void set_element(value_cell& v, std::uint16_t n, const value_cell& item) {
    auto* a = array_of(v);
    if (!a || n == 0 || n > a->elements.size()) throw error("no element " + std::to_string(n) + " in the array");
    a->elements[n - 1] = item;
}

// Compares identity, not content: two strings made separately from equal bytes differ. The type
// checks come first because store has no meaning in a cell such as an integer.
bool same_storage(const value_cell& a, const value_cell& b) {
    return a.holds_storage() && b.holds_storage() && a.value.store == b.value.store;
}

class_handle class_of(const value_cell& v) {
    const auto* a = array_of(v);
    return a ? a->class_handle : 0;
}

std::size_t live_storage() { return detail::live_storage_count; }

}  // namespace host
