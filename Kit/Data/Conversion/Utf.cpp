/*
 * Converts single characters between code points and UTF-8, UTF-16 or UTF-32, with a shortcut for
 * runs of ASCII. Both decoders take the position by reference and move it forward on each call,
 * even on malformed input, so loops over them end. Bad UTF-8 is replaced by REPLACEMENT_CHARACTER,
 * whereas bad wide input yields NOT_A_CHARACTER for the caller to deal with. The encoders return
 * the units written and rely on the caller for room.
 */
#include "Utf.h"

#include <cstring>

namespace Kit {

namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Copies bytes instead of casting the pointer, since a char buffer need not be aligned for the
// unit.
template <typename Unit>
void StoreUnit(char* out, std::size_t index, Unit unit)
{
    std::memcpy(out + index * sizeof(Unit), &unit, sizeof(Unit));
}

template <typename Unit>
Unit LoadUnit(const char* data, std::size_t index)
{
    Unit unit;
    std::memcpy(&unit, data + index * sizeof(Unit), sizeof(Unit));
    return unit;
}

}  // namespace

// The position must be below length on entry, because the lead byte is read unchecked.
char32_t DecodeUtf8(const char* text, std::size_t length, std::size_t& pos)
{
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    std::size_t extra;
    char32_t c;
    // Smallest code point that needs this many bytes; it exposes overlong forms such as C0 80,
    // which decodes to 0.
    char32_t minimum;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    for (std::size_t i = 1; i <= extra; ++i) {
        // Stops at the offending byte without consuming it: E2 41 gives one replacement, then the
        // letter A.
        if (pos + i >= length || !IsContinuation(static_cast<unsigned char>(text[pos + i]))) {
            pos += i;
            return REPLACEMENT_CHARACTER;
        }
        // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    }
    // Moved before the validity test, so a complete but invalid sequence counts as one
    // replacement.
    pos += extra + 1;
    if (c < minimum || c > 0x10FFFF || IsSurrogate(c)) {
        return REPLACEMENT_CHARACTER;
    }
    return c;
}

// The buffer needs room for up to four bytes, and c must be a valid code point, as it is not
// checked.
std::size_t EncodeUtf8(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// Must agree with what EncodeWide returns, or measured lengths would differ from the text
// delivered.
std::size_t WideUnitsOf(char32_t c, EncodingType encoding)
{
    return encoding == ENC_UTF16 && c >= 0x10000 ? 2 : 1;
}

std::size_t EncodeWide(char32_t c, EncodingType encoding, char* out)
{
    if (encoding == ENC_UTF32) {
        StoreUnit<std::uint32_t>(out, 0, static_cast<std::uint32_t>(c));
        return 1;
    }
    if (c < 0x10000) {
        StoreUnit<std::uint16_t>(out, 0, static_cast<std::uint16_t>(c));
        return 1;
    }
    // For U+1F600, v is 0xF600: the upper ten bits give D83D and the lower ten DE00.
    char32_t v = c - 0x10000;
    StoreUnit<std::uint16_t>(out, 0, static_cast<std::uint16_t>(0xD800 | (v >> 10)));
    StoreUnit<std::uint16_t>(out, 1, static_cast<std::uint16_t>(0xDC00 | (v & 0x3FF)));
    return 2;
}

// Both units and pos count code units, not bytes, and pos must be below units on entry.
char32_t DecodeWide(const char* data, std::size_t units, EncodingType encoding, std::size_t& pos)
{
    if (encoding == ENC_UTF32) {
        char32_t c = LoadUnit<std::uint32_t>(data, pos++);
        return c > 0x10FFFF || IsSurrogate(c) ? NOT_A_CHARACTER : c;
    }
    char32_t high = LoadUnit<std::uint16_t>(data, pos++);
    if (!IsSurrogate(high)) {
        return high;
    }
    // A low half that comes first, or a high half at the end of the input, has no partner.
    if (high >= 0xDC00 || pos >= units) {
        return NOT_A_CHARACTER;
    }
    char32_t low = LoadUnit<std::uint16_t>(data, pos);
    // Only the high half has been consumed here, so the next call decodes the following unit on
    // its own.
    if (low < 0xDC00 || low > 0xDFFF) {
        return NOT_A_CHARACTER;
    }
    ++pos;
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

std::size_t CodeUnitSize(EncodingType encoding)
{
    switch (encoding) {
    case ENC_UTF16:
        return 2;
    case ENC_UTF32:
        return 4;
    default:
        return 1;
    }
}

std::size_t AsciiPrefixLength(const char* text, std::size_t length)
{
    std::size_t count = 0;
    while (count < length && static_cast<unsigned char>(text[count]) < 0x80) {
        ++count;
    }
    return count;
}

// Malformed sequences count as the replacement they decode to, which keeps the count equal to what
// is later written.
std::size_t WideUnitCount(const char* text, std::size_t length, EncodingType encoding)
{
    // Text is mostly ASCII: its leading run needs no decoding, one code unit per byte.
    std::size_t pos = AsciiPrefixLength(text, length);
    std::size_t units = pos;
    while (pos < length) {
        units += WideUnitsOf(DecodeUtf8(text, length, pos), encoding);
    }
    return units;
}

// The bytes must all be ASCII, as AsciiPrefixLength establishes; each is widened without decoding.
void WidenAscii(const char* text, std::size_t count, EncodingType encoding, char* out)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (encoding == ENC_UTF32) {
        for (std::size_t i = 0; i < count; ++i) {
            StoreUnit<std::uint32_t>(out, i, bytes[i]);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        StoreUnit<std::uint16_t>(out, i, bytes[i]);
    }
}

}  // namespace Kit
