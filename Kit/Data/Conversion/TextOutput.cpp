#include "TextOutput.h"

#include "Utf.h"

#include <algorithm>
#include <cstring>

namespace Kit {

namespace {

ConversionResultPtr WriteNarrowText(const char* text, std::size_t length, std::size_t minimumLength,
                                    SqlCData& out)
{
    out.SetConvertedLength(static_cast<std::int64_t>(length));
    out.SetSourceConsumed(0);
    if (!out.HasValidBuffer()) {
        return nullptr;
    }
    std::int64_t capacity = std::max<std::int64_t>(out.GetMetadata()->GetCapacity(), 0);
    char* buffer = out.GetBuffer();
    if (static_cast<std::int64_t>(length) < capacity) {
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
        out.SetSourceConsumed(length);
        return nullptr;
    }
    if (minimumLength > 0 && capacity <= static_cast<std::int64_t>(minimumLength)) {
        return ConversionResult::NumericOutOfRange();
    }
    if (capacity > 0) {
        std::size_t written = static_cast<std::size_t>(capacity - 1);
        std::memcpy(buffer, text, written);
        buffer[written] = '\0';
        out.SetSourceConsumed(written);
    }
    return ConversionResult::StringTruncation();
}

ConversionResultPtr WriteWideText(const char* text, std::size_t length, std::size_t minimumLength,
                                  SqlCData& out)
{
    EncodingType encoding = out.GetMetadata()->GetEncoding();
    std::size_t unitSize = CodeUnitSize(encoding);
    // Text is mostly ASCII: its leading run needs no decoding, one code unit per byte.
    const std::size_t ascii = AsciiPrefixLength(text, length);
    std::size_t totalUnits = ascii;
    for (std::size_t pos = ascii; pos < length;) {
        totalUnits += WideUnitsOf(DecodeUtf8(text, length, pos), encoding);
    }
    out.SetConvertedLength(static_cast<std::int64_t>(totalUnits * unitSize));
    out.SetSourceConsumed(0);
    if (!out.HasValidBuffer()) {
        return nullptr;
    }
    std::int64_t capacity = std::max<std::int64_t>(out.GetMetadata()->GetCapacity(), 0);
    std::size_t capacityUnits = static_cast<std::size_t>(capacity) / unitSize;
    bool fits = totalUnits < capacityUnits;
    if (!fits && minimumLength > 0 && capacityUnits <= minimumLength) {
        return ConversionResult::NumericOutOfRange();
    }
    if (capacityUnits == 0) {
        return ConversionResult::StringTruncation();
    }
    char* buffer = out.GetBuffer();
    std::size_t room = capacityUnits - 1;
    std::size_t written = std::min(ascii, room);
    WidenAscii(text, written, encoding, buffer);
    std::size_t pos = written;
    while (pos < length) {
        std::size_t next = pos;
        char32_t c = DecodeUtf8(text, length, next);
        if (written + WideUnitsOf(c, encoding) > room) {
            break;
        }
        written += EncodeWide(c, encoding, buffer + written * unitSize);
        pos = next;
    }
    EncodeWide(0, encoding, buffer + written * unitSize);
    out.SetSourceConsumed(pos);
    return fits ? nullptr : ConversionResult::StringTruncation();
}

// Stores one ASCII character as a code unit of the buffer's encoding.
void PutUnit(char* buffer, std::size_t index, char c, const SqlCData& out)
{
    const SqlCTypeMetadata& metadata = *out.GetMetadata();
    if (!metadata.IsWideCharacterType()) {
        buffer[index] = c;
        return;
    }
    EncodeWide(static_cast<char32_t>(c), metadata.GetEncoding(), buffer + index * metadata.GetCodeUnitSize());
}

}  // namespace

ConversionResultPtr WriteText(const char* text, std::size_t length, std::size_t minimumLength,
                              SqlCData& out)
{
    if (out.GetMetadata()->IsWideCharacterType()) {
        return WriteWideText(text, length, minimumLength, out);
    }
    return WriteNarrowText(text, length, minimumLength, out);
}

ConversionResultPtr WriteBytes(const void* data, std::size_t length, SqlCData& out)
{
    out.SetConvertedLength(static_cast<std::int64_t>(length));
    out.SetSourceConsumed(0);
    if (!out.HasValidBuffer()) {
        return nullptr;
    }
    std::size_t capacity =
        static_cast<std::size_t>(std::max<std::int64_t>(out.GetMetadata()->GetCapacity(), 0));
    std::size_t written = std::min(length, capacity);
    std::memcpy(out.GetBuffer(), data, written);
    out.SetSourceConsumed(written);
    return written < length ? ConversionResult::StringTruncation() : nullptr;
}

ConversionResultPtr WriteFixedBytes(const void* data, std::size_t length, SqlCData& out)
{
    out.SetConvertedLength(static_cast<std::int64_t>(length));
    if (!out.HasValidBuffer()) {
        return nullptr;
    }
    if (out.GetMetadata()->GetCapacity() < static_cast<std::int64_t>(length)) {
        return ConversionResult::NumericOutOfRange();
    }
    std::memcpy(out.GetBuffer(), data, length);
    out.SetSourceConsumed(length);
    return nullptr;
}

ConversionResultPtr WriteHex(const unsigned char* data, std::size_t length, SqlCData& out)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::size_t unitSize = out.GetMetadata()->GetCodeUnitSize();
    out.SetConvertedLength(static_cast<std::int64_t>(length * 2 * unitSize));
    out.SetSourceConsumed(0);
    if (!out.HasValidBuffer()) {
        return nullptr;
    }
    std::size_t capacityUnits =
        static_cast<std::size_t>(std::max<std::int64_t>(out.GetMetadata()->GetCapacity(), 0)) / unitSize;
    if (capacityUnits == 0) {
        return length > 0 ? ConversionResult::StringTruncation() : nullptr;
    }
    // Whole bytes only, so a caller fetching in pieces resumes on a byte.
    std::size_t bytes = std::min(length, (capacityUnits - 1) / 2);
    char* buffer = out.GetBuffer();
    for (std::size_t i = 0; i < bytes; ++i) {
        PutUnit(buffer, 2 * i, DIGITS[data[i] >> 4], out);
        PutUnit(buffer, 2 * i + 1, DIGITS[data[i] & 0xF], out);
    }
    PutUnit(buffer, 2 * bytes, '\0', out);
    out.SetSourceConsumed(bytes);
    return bytes < length ? ConversionResult::StringTruncation() : nullptr;
}

}  // namespace Kit
