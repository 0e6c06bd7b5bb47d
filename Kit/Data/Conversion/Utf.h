#pragma once
// Unicode transcoding between the UTF-8 text of SQL values and the wide code
// units of application buffers (UTF-16 or UTF-32, host byte order). Ill-formed
// UTF-8 becomes U+FFFD, so one bad byte never loses the rest of a value; an
// ill-formed wide unit is told apart, so that the caller can refuse it.

#include "EncodingType.h"

#include <cstddef>
#include <cstdint>

namespace Kit {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Decodes the character at text[pos] and advances pos past it.
char32_t DecodeUtf8(const char* text, std::size_t length, std::size_t& pos);
// Writes the UTF-8 form of c (1 to 4 bytes) and returns its length.
std::size_t EncodeUtf8(char32_t c, char* out);

// Code units of c in a wide encoding (UTF-16: 1 or 2; UTF-32: 1).
std::size_t WideUnitsOf(char32_t c, EncodingType encoding);
// Writes c as code units at out and returns the units written.
std::size_t EncodeWide(char32_t c, EncodingType encoding, char* out);
// What DecodeWide gives for a unit that starts no character: a lone UTF-16
// surrogate, or a UTF-32 unit that is a surrogate or past U+10FFFF.
constexpr char32_t NOT_A_CHARACTER = 0x110000;

// Decodes the character at unit index pos of units code units and advances pos.
char32_t DecodeWide(const char* data, std::size_t units, EncodingType encoding, std::size_t& pos);

std::size_t CodeUnitSize(EncodingType encoding);

// Bytes of text before its first byte outside ASCII: each is one character and one code unit.
std::size_t AsciiPrefixLength(const char* text, std::size_t length);
// Code units of a UTF-8 text in a wide encoding.
std::size_t WideUnitCount(const char* text, std::size_t length, EncodingType encoding);
// Writes count ASCII bytes as code units at out, without decoding them one by one.
void WidenAscii(const char* text, std::size_t count, EncodingType encoding, char* out);

}  // namespace Kit
