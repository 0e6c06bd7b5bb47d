#include "KTimestampType.h"

#include "KConstants.h"
#include "KFieldScanner.h"
#include "KTextForms.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace Kestova {

namespace {

// "YYYY-MM-DD HH:MM:SS.ffffff" and its NUL; longer forms (a sign, wider fields) get room of
// their own.
constexpr uint64_t TEXT_CAPACITY = 28;
constexpr int NANOSECOND_DIGITS = 9;
constexpr int FRACTION_WIDTH = 19;
// The longest text: five digits for each field, seven for the microseconds and the era.
constexpr size_t LONGEST_TEXT = 46;
// A zone as ZoneOf keeps it: "+hh:mm:ss".
constexpr size_t LONGEST_ZONE = 9;

struct TimestampFields {
    long long year = 0;
    unsigned short month = 0, day = 0, hour = 0, minute = 0, second = 0;
    uint32_t nanoseconds = 0;
};

uint32_t ToNanoseconds(uint64_t fraction, int digits)
{
    for (int scale = digits; scale < NANOSECOND_DIGITS; ++scale) {
        fraction *= 10;
    }
    return static_cast<uint32_t>(fraction);
}

// The fraction after the seconds: 6 fields read without one, 7 with one.
int ReadFraction(KFieldScanner& scan, TimestampFields& fields)
{
    if (!scan.Take('.') || scan.EndsAfterSpace()) {
        return 6;
    }
    int digits = 0;
    const uint64_t fraction = scan.ReadWordDigits(FRACTION_WIDTH, digits);
    fields.nanoseconds = ToNanoseconds(fraction, digits);
    return 7;
}

// Reads "YYYY-MM-DD HH:MM:SS[.fraction]" and returns how many fields were read (the fraction
// counting as one once anything follows its point); a zone or era after the fraction is ignored.
int ReadTimestamp(KFieldScanner& scan, TimestampFields& fields)
{
    unsigned short* const parts[] = {&fields.month, &fields.day, &fields.hour, &fields.minute, &fields.second};
    uint32_t canonical[6];
    if (scan.ReadExactForm("dddd-dd-dd dd:dd:dd", canonical)) {
        fields.year = canonical[0];
        for (int index = 0; index < 5; ++index) {
            *parts[index] = static_cast<unsigned short>(canonical[index + 1]);
        }
        return ReadFraction(scan, fields);
    }
    if (!scan.ReadNumber(5, fields.year)) {
        return 0;
    }
    const char separators[] = {'-', '-', ' ', ':', ':'};
    for (int index = 0; index < 5; ++index) {
        if (separators[index] == ' ') {
            scan.SkipSpace();
        } else if (!scan.Take(separators[index])) {
            return index + 1;
        }
        if (!scan.ReadUnsignedShort(2, *parts[index])) {
            return index + 1;
        }
    }
    return ReadFraction(scan, fields);
}

} // namespace

KTimestampType::KTimestampType(Kit::SqlTypeMetadata* metadata)
    : KBaseDataType(metadata, sizeof(Kit::TDWTimestamp), TEXT_CAPACITY)
{
}

// "infinity" and "-infinity" are timestamps no timestamp structure holds.
const char* KTimestampType::TextOnlyValueState() const
{
    return IsInfiniteDateText(m_text, m_textLength) ? SQL_INVALID_DATETIME_FORMAT : nullptr;
}

void KTimestampType::ParseText()
{
    KFieldScanner scan(m_text, m_textLength);
    if (scan.EndsAfterSpace()) {
        // An empty text has always been reported with the C library's text for error number 0,
        // which its formatted reader leaves behind at the end of the input.
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_TIMESTAMP_MSGID(), std::strerror(0));
    }
    TimestampFields fields;
    const std::string_view text(scan.Text(), scan.Length());
    if (ReadTimestamp(scan, fields) <= 5) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_TIMESTAMP_MSGID(), std::string(text));
    }
    if (scan.EndsWithBC()) {
        fields.year = -fields.year;
    }
    if (fields.year < -9999 || fields.year > 9999) {
        ThrowValueError("22008", K_INVALID_TIMESTAMP_MSGID(), std::string(text));
    }
    m_value.Year = static_cast<int16_t>(fields.year);
    m_value.Month = fields.month;
    m_value.Day = fields.day;
    m_value.Hour = fields.hour;
    m_value.Minute = fields.minute;
    m_value.Second = fields.second;
    m_value.Fraction = fields.nanoseconds;
    m_zone = scan.Consumed() < scan.Length() ? ZoneOf(std::string(text.substr(scan.Consumed()))) : std::string();
}

void KTimestampType::InitializeCharBuffer()
{
    const int year = m_value.Year;
    char text[LONGEST_TEXT + LONGEST_ZONE];
    char* end = WritePadded(text, static_cast<uint32_t>(year < 0 ? -year : year), 4);
    const char separators[] = {'-', '-', ' ', ':', ':'};
    const unsigned short parts[] = {m_value.Month, m_value.Day, m_value.Hour, m_value.Minute, m_value.Second};
    for (int index = 0; index < 5; ++index) {
        *end++ = separators[index];
        end = WritePadded(end, parts[index], 2);
    }
    if (m_value.Fraction != 0) {
        *end++ = '.';
        end = WritePadded(end, m_value.Fraction / 1000, 6);
    }
    end = std::copy_n(m_zone.data(), std::min(m_zone.size(), LONGEST_ZONE), end);
    end = WriteEra(end, year);
    CopyToOwnedText(text, static_cast<uint64_t>(end - text));
}

} // namespace Kestova
