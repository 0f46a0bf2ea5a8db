// The callables of this folder, as the runtime calls them: each reads its
// parameters from the current frame and sets its one result.
#pragma once

namespace text {

void kv_prevod();  // KV_PREVOD(text, table number): the converted text
void kv_fkod();    // KV_FKOD(text): the code-page score
void kv_chr();     // KV_CHR(code): the one-byte string of the code's low byte
void chn();        // CHN(text): the decimal text of the second byte's high nibble
void strrepl();    // STRREPL(target, position, source, position, count): copies in place

}  // namespace text
