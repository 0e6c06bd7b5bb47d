/*
 * Copies value texts to and from wide character buffers, widening or narrowing one unit at a time.
 * On the way out the value refreshes its text, which is then copied, cut within its fraction, or
 * refused when whole digits would be lost. On the way in the text is narrowed into a new buffer,
 * freed of an ODBC escape for date and time types, and handed over to the value.
 */
#include "KWCharConvertor.h"

#include "KBaseDataType.h"
#include "KTextForms.h"

#include <sql.h>

#include <cstring>
#include <memory>

namespace Kestova {

namespace {

constexpr uint32_t ASCII_END = 0x80;

// Copies the bytes with memcpy because the buffer need not be aligned for a two-byte or four-byte
// unit.
uint32_t ReadUnit(const char* units, uint64_t index, uint32_t size)
{
    if (size == 2) {
        uint16_t unit;
        std::memcpy(&unit, units + index * size, size);
        return unit;
    }
    uint32_t unit;
    std::memcpy(&unit, units + index * size, size);
    return unit;
}

void WriteUnit(char* units, uint64_t index, uint32_t size, uint32_t unit)
{
    if (size == 2) {
        const uint16_t narrow = static_cast<uint16_t>(unit);
        std::memcpy(units + index * size, &narrow, size);
    } else {
        std::memcpy(units + index * size, &unit, size);
    }
}

uint64_t CountUnits(const char* units, int64_t lengthInBytes, uint32_t size)
{
    // Lengths are in bytes. SQL_NTS is itself negative, so it has to be told apart before other
    // negative lengths are taken as empty.
    if (lengthInBytes != SQL_NTS) {
        return lengthInBytes < 0 ? 0 : static_cast<uint64_t>(lengthInBytes) / size;
    }
    uint64_t count = 0;
    while (ReadUnit(units, count, size) != 0) {
        ++count;
    }
    return count;
}

} // namespace

KWCharConvertor::KWCharConvertor(Kit::EncodingType encoding)
    : m_codeUnitSize(Kit::EncodingInfo::GetNumBytesInCodeUnit(encoding))
{
}

Kit::ConversionResultPtr KWCharConvertor::Convert(Kit::SqlData& source, Kit::SqlCData& target)
{
    if (source.IsNull()) {
        target.SetNull(true);
        return nullptr;
    }
    target.SetNull(false);
    auto& value = static_cast<KBaseDataType&>(source);
    value.RefreshText();
    const uint64_t length = value.GetTextLength();
    // Set before the buffer is looked at, so the full length, without terminator, is reported even
    // when there is no buffer or the text gets cut.
    target.SetConvertedLength(static_cast<int64_t>(length * m_codeUnitSize));
    if (!target.HasValidBuffer()) {
        return nullptr;
    }
    const int64_t capacity = target.GetMetadata()->GetCapacity();
    const uint64_t room = capacity < 0 ? 0 : static_cast<uint64_t>(capacity) / m_codeUnitSize;
    // Only the digits of a fraction may be cut: losing whole digits would change the value.
    if (room < length + 1 && room <= WholePartLength(value.GetText(), length)) {
        return Kit::ConversionResult::NumericOutOfRange();
    }
    // One unit is kept for the terminator. "-12.345" has a whole part of 3: room for 3 units is
    // refused above, room for 4 writes "-12" and reports truncation. A room of 0 never gets here,
    // so the subtraction cannot wrap.
    const uint64_t written = room < length + 1 ? room - 1 : length;
    char* destination = target.GetBuffer();
    const auto* text = reinterpret_cast<const unsigned char*>(value.GetText());
    for (uint64_t index = 0; index < written; ++index) {
        WriteUnit(destination, index, m_codeUnitSize, text[index]);
    }
    WriteUnit(destination, written, m_codeUnitSize, 0);
    return written < length ? Kit::ConversionResult::StringTruncation() : nullptr;
}

Kit::ConversionResultPtr KWCharConvertor::Convert(Kit::SqlCData& source, Kit::SqlData& target)
{
    if (source.IsNull()) {
        target.SetNull(true);
        return nullptr;
    }
    const char* units = source.GetBuffer();
    const uint64_t count = CountUnits(units, source.GetLength(), m_codeUnitSize);
    std::unique_ptr<char[]> text(new char[count + 1]);
    for (uint64_t index = 0; index < count; ++index) {
        const uint32_t unit = ReadUnit(units, index, m_codeUnitSize);
        // Leaves before the target is touched, so it keeps its old value, and the copy is freed by
        // its unique_ptr.
        if (unit >= ASCII_END) {
            return Kit::ConversionResult::NumericOutOfRange();
        }
        text[index] = static_cast<char>(unit);
    }
    text[count] = '\0';
    const char* value = text.get();
    uint64_t length = count;
    if (target.GetMetadata()->IsDateTimeType() && UnwrapDateTimeEscape(value, length)) {
        // The value lies inside the same buffer, so the ranges may overlap and memmove is needed.
        // It must move to the front because the buffer is handed over by its start.
        std::memmove(text.get(), value, length);
        text[length] = '\0';
    }
    target.SetNull(false);
    static_cast<KBaseDataType&>(target).SetOwnedText(text.release(), length);
    return nullptr;
}

} // namespace Kestova
