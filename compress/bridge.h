// The bridge's module-level values, its read and write routines for the
// compression library, and its five callables, for the drivers, the
// registration and the tests.
#pragma once

#include <cstdint>

// Byte count of the exchange under way: in the read routine the number of
// bytes wanted until PK_SETBUF records the number delivered, in the write
// routine the number of output bytes. Zero when the program starts.
extern std::uint16_t pk_len;
// First byte of the library's buffer in the callback under way; null at start.
extern std::uint8_t* pk_buf;
// Dictionary size and literal mode of the compression under way, as the
// library reads them through their addresses. Zero at start.
extern std::uint16_t pk_dsize;
extern std::uint16_t pk_type;

// The library's read routine: records buffer and count, enters R_DATA and
// gives the count it recorded (0 ends the input), never above the count
// wanted. The write routine records buffer and count and enters W_DATA.
std::uint16_t pk_read_cb(std::uint8_t* buffer, std::uint16_t* count);
void pk_write_cb(std::uint8_t* buffer, std::uint16_t* count);

// Callables, reached by name through the runtime.
void PK_SETBUF();
void PK_GETBUF();
void PK_GETSIZE();
void PK_IMPLODE();
void PK_EXPLODE();
