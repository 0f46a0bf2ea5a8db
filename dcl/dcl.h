// The compression library's two entries: implode (compress) and explode
// (expand) a stream of bytes in the implode format, driven by the caller's
// read and write routines and a caller-supplied work buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// Read routine: place up to *count bytes at buffer, give how many were placed
// (0 ends the input). Write routine: take *count bytes from buffer.
using dcl_read_fn = std::uint16_t (*)(std::uint8_t* buffer, std::uint16_t* count);
using dcl_write_fn = void (*)(std::uint8_t* buffer, std::uint16_t* count);

// Results of dcl_implode: 0 done, 1 bad dictionary size, 2 bad literal mode.
// Results of dcl_explode: 0 done, 1 bad dictionary code, 2 bad literal mode,
// 3 first delivery under 5 bytes, 4 input ended inside a match's distance.
std::uint16_t dcl_implode(dcl_read_fn read, dcl_write_fn write, std::uint8_t* work, std::uint16_t* type,
                          std::uint16_t* dsize);
std::uint16_t dcl_explode(dcl_read_fn read, dcl_write_fn write, std::uint8_t* work);

inline constexpr std::size_t dcl_implode_work_size = 35256;
inline constexpr std::size_t dcl_explode_work_size = 12574;
