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
    int consumed = 0;
    const int fields = std::sscanf(text.c_str(), "%5lld-%2hu-%2hu %2hu:%2hu:%2hu%n", &year, &month, &day, &hour,
                                   &minute, &second, &consumed);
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
    size_t at = static_cast<size_t>(consumed);
    m_value.Fraction = 0;
    if (at < text.size() && text[at] == '.') {
        m_value.Fraction = ReadNanoseconds(text, ++at);
    }
    m_zone = ZoneOf(text.substr(at));
}

void KTimestampType::InitializeCharBuffer()
{
    const int year = m_value.Year;
    const std::string time =
        TimeOfDayText(m_value.Hour, m_value.Minute, m_value.Second, m_value.Fraction, m_zone);
    FormatOwnedText("%s%04d-%02u-%02u %s", year < 0 ? "-" : "", year < 0 ? -year : year, m_value.Month, m_value.Day,
                    time.c_str());
}

} // namespace Kestova
