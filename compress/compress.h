// The compression bridge: the callables PK_SETBUF, PK_GETBUF, PK_GETSIZE,
// PK_IMPLODE and PK_EXPLODE, and the application functions they call back.
#pragma once

// Enters the callables of this folder in the runtime's symbol table.
void register_compress();

// Application functions the bridge calls back during a run. They are bound
// when the program is built: every program that links this library defines
// both (the front end with real file I/O, a test program forwarding to a
// handler of each test's own).
void R_DATA();
void W_DATA();
