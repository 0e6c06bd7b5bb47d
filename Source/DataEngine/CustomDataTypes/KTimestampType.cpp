#include "KTimestampType.h"

#include "KConstants.h"
#include "KTextForms.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Kestova {

namespace {

// "YYYY-MM-DD HH:MM:SS.ffffff" and its NUL; longer forms (a sign, wider fields) get room of
// their own.
constexpr uint64_t TEXT_CAPACITY = 28;
constexpr int NANOSECOND_DIGITS = 9;

uint32_t ReadNanoseconds(const char* fraction)
{
    uint64_t value = 0;
    int digits = 0;
    for (; fraction[digits] >= '0' && fraction[digits] <= '9'; ++digits) {
        value = value * 10 + static_cast<uint64_t>(fraction[digits] - '0');
    }
    for (int scale = digits; scale < NANOSECOND_DIGITS; ++scale) {
        value *= 10;
    }
    return static_cast<uint32_t>(value);
}

} // namespace

KTimestampType::KTimestampType(Kit::SqlTypeMetadata* metadata)
    : KBaseDataType(metadata, sizeof(Kit::TDWTimestamp), TEXT_CAPACITY)
{
}

void KTimestampType::ParseText()
{
    const std::string text = CopyText();
    long long year = 0;
    unsigned short month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char fraction[20] = {};
    const int fields = std::sscanf(text.c_str(), "%5lld-%2hu-%2hu %2hu:%2hu:%2hu.%19s", &year, &month, &day, &hour,
                                   &minute, &second, fraction);
    if (fields == EOF) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_TIMESTAMP_MSGID(), std::strerror(errno));
    }
    if (fields <= 5) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_TIMESTAMP_MSGID(), text);
    }
    if (EndsWithBC(text)) {
        year = -year;
    }
    if (year < -9999 || year > 9999) {
        ThrowValueError("22008", K_INVALID_TIMESTAMP_MSGID(), text);
    }
    m_value.Year = static_cast<int16_t>(year);
    m_value.Month = month;
    m_value.Day = day;
    m_value.Hour = hour;
    m_value.Minute = minute;
    m_value.Second = second;
    m_value.Fraction = ReadNanoseconds(fraction);
}

void KTimestampType::InitializeCharBuffer()
{
    const int year = m_value.Year;
    const std::string dateTime = FormatText("%s%04d-%02u-%02u %02u:%02u:%02u", year < 0 ? "-" : "",
                                            year < 0 ? -year : year, m_value.Month, m_value.Day, m_value.Hour,
                                            m_value.Minute, m_value.Second);
    if (m_value.Fraction == 0) {
        FormatOwnedText("%s", dateTime.c_str());
    } else {
        FormatOwnedText("%s.%06u", dateTime.c_str(), m_value.Fraction / 1000);
    }
}

} // namespace Kestova
