/*
 * Converts between SQLGUID and its hyphenated text. ParseGuid trims blanks, checks length and
 * hyphens, then reads each group with ReadHex; FormatGuid prints the same groups in one call.
 */
#include "Conversion/GuidText.h"

#include <charconv>
#include <cstdio>

namespace Kit {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Exactly digits hexadecimal digits at text.
template <typename T>
bool ReadHex(const char* text, std::size_t digits, T& out)
{
    // Comparing the end pointer rejects a group that stops early at a non-hexadecimal character,
    // as from_chars reports success for "12g4" after two digits.
    const std::from_chars_result result = std::from_chars(text, text + digits, out, 16);
    return result.ec == std::errc() && result.ptr == text + digits;
}

}  // namespace

bool ParseGuid(const char* text, std::size_t length, SQLGUID& out)
{
    while (length > 0 && IsBlank(*text)) {
        ++text;
        --length;
    }
    while (length > 0 && IsBlank(text[length - 1])) {
        --length;
    }
    // The length is tested first, which keeps the fixed offsets below inside the text.
    if (length != GUID_TEXT_LENGTH || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        return false;
    }
    // Offsets of the Data4 byte pairs; the step from 21 to 24 skips the hyphen at 23.
    static const std::size_t kData4At[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    bool valid = ReadHex(text, 8, out.Data1) && ReadHex(text + 9, 4, out.Data2) && ReadHex(text + 14, 4, out.Data3);
    for (std::size_t i = 0; i < 8 && valid; ++i) {
        valid = ReadHex(text + kData4At[i], 2, out.Data4[i]);
    }
    return valid;
}

void FormatGuid(const SQLGUID& guid, char* out)
{
    std::snprintf(out, GUID_TEXT_LENGTH + 1, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

}  // namespace Kit
