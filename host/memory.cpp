// Memory blocks for native functions, their accounting and limit, and the
// runtime's unrecoverable error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "host/detail.h"

#if defined(__SANITIZE_ADDRESS__)
#define KV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ASAN 1
#endif
#endif
#ifdef KV_ASAN
#include <sanitizer/asan_interface.h>
#define KV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KV_POISON(p, n) ((void)(p), (void)(n))
#define KV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Each block carries its size in a header just before it; the header is
// poisoned under AddressSanitizer, so a native function that writes before
// its block is caught.
struct alignas(16) block_header {
    std::size_t size;
};

std::size_t blocks = 0;
std::size_t bytes = 0;
std::size_t limit = 0;
void (*clean_up)() = nullptr;

void* take(std::uint16_t size, bool zeroed) {
    if (limit != 0 && (bytes + size > limit))
        host::detail::unrecoverable(5304, "Nedostatok konvenčnej pamäti");
    void* raw = std::malloc(sizeof(block_header) + size);
    if (raw == nullptr) host::detail::unrecoverable(5304, "Nedostatok konvenčnej pamäti");
    auto* h = static_cast<block_header*>(raw);
    h->size = size;
    KV_POISON(h, sizeof(block_header));
    ++blocks;
    bytes += size;
    void* p = h + 1;
    if (zeroed) std::memset(p, 0, size);
    return p;
}

void give_back(void* p) {
    if (p == nullptr) return;
    auto* h = static_cast<block_header*>(p) - 1;
    KV_UNPOISON(h, sizeof(block_header));
    --blocks;
    bytes -= h->size;
    std::free(h);
}

}  // namespace

void* mem_alloc_or_abort(std::uint16_t size) { return take(size, false); }
void mem_free(void* p) { give_back(p); }
void* ext_alloc(std::uint16_t size) { return take(size, true); }
void ext_free(void* p, std::uint16_t) { give_back(p); }

namespace host {

void set_memory_limit(std::size_t b) { limit = b; }
void set_unrecoverable_cleanup(void (*f)()) { clean_up = f; }
std::size_t outstanding_blocks() { return blocks; }
std::size_t outstanding_bytes() { return bytes; }

namespace detail {

void unrecoverable(int code, std::string_view text) {
    if (clean_up) clean_up();
    std::string line(current_callable());
    line += "(0) Neopraviteľná chyba ";
    line += std::to_string(code);
    line += ": ";
    line += text;
    line += '\n';
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace detail
}  // namespace host
