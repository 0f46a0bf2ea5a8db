// Enters the callables of this folder in the runtime's symbol table.
#include "host/runtime.h"
#include "text/callables.h"
#include "text/text.h"

void register_text() {
    host::register_callable("KV_PREVOD", text::kv_prevod);
    host::register_callable("KV_FKOD", text::kv_fkod);
    host::register_callable("KV_CHR", text::kv_chr);
    host::register_callable("CHN", text::chn);
    host::register_callable("STRREPL", text::strrepl);
}
