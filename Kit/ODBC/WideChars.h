#pragma once
// Wide characters as the driver manager passes them: unixODBC uses UTF-16 code units,
// iODBC uses UCS-4 (wchar_t). One build serves both, so the unit is chosen at run time
// (WideUnitChoice.h).

#include <cstddef>
#include <string>

namespace Kit {

enum class WideUnit { Utf16, Utf32 };

void SetWideUnit(WideUnit unit);
WideUnit CurrentWideUnit();
std::size_t WideUnitBytes();

// Reads `length` units (or up to the zero unit when length is negative) into UTF-8.
// Ill-formed sequences become U+FFFD so a bad input never loses the rest of the text.
std::string WideToUtf8(const void* text, std::ptrdiff_t length);

// Encodes UTF-8 into the current wide unit (no terminator).
std::basic_string<unsigned char> Utf8ToWideBytes(const std::string& utf8);

}  // namespace Kit
