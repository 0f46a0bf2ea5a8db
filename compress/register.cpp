// Enters the bridge's callables in the runtime's symbol table.
#include "compress/bridge.h"
#include "compress/compress.h"
#include "host/runtime.h"

namespace {

constexpr symbol callables[] = {
    {"PK_SETBUF", PK_SETBUF},   {"PK_GETBUF", PK_GETBUF},   {"PK_GETSIZE", PK_GETSIZE},
    {"PK_IMPLODE", PK_IMPLODE}, {"PK_EXPLODE", PK_EXPLODE},
};

}  // namespace

void register_compress() {
    for (const symbol& s : callables) host::register_callable(s.name, s.entry);
}
