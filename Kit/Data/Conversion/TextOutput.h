#pragma once
// Delivery of text and bytes into application buffers with the ODBC rules for
// terminators, truncation and lengths (all lengths in bytes).

#include "ConversionResult.h"
#include "SqlCData.h"

#include <cstddef>

namespace Kit {

// Writes UTF-8 text into a SQL_C_CHAR or SQL_C_WCHAR buffer, NUL-terminated.
// minimumLength is the number of leading characters that must fit (the whole
// digits of a number, the date part of a timestamp): when they do not, the
// result is 22003 and nothing is written; 0 means any truncation is only 01004.
// Sets the converted length (the whole text in the buffer's encoding) and the
// bytes of text delivered.
ConversionResultPtr WriteText(const char* text, std::size_t length, std::size_t minimumLength,
                              SqlCData& out);

// Writes bytes into a SQL_C_BINARY buffer; truncation is 01004.
ConversionResultPtr WriteBytes(const void* data, std::size_t length, SqlCData& out);

// Writes a fixed-size value's bytes into a SQL_C_BINARY buffer; a buffer too
// small for all of them is 22003.
ConversionResultPtr WriteFixedBytes(const void* data, std::size_t length, SqlCData& out);

// Writes bytes as hexadecimal digits (two per byte) into a character buffer.
ConversionResultPtr WriteHex(const unsigned char* data, std::size_t length, SqlCData& out);

}  // namespace Kit
