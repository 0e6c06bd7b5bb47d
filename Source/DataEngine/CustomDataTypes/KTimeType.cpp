#include "KTimeType.h"

#include "KConstants.h"
#include "KTextForms.h"

#include <cstdio>

namespace Kestova {

namespace {
// "HH:MM:SS" and its NUL; a fraction or a zone gets room of its own.
constexpr uint64_t TEXT_CAPACITY = 9;
constexpr size_t TIME_LENGTH = 8;
}

KTimeType::KTimeType(Kit::SqlTypeMetadata* metadata) : KBaseDataType(metadata, sizeof(Kit::TDWTime), TEXT_CAPACITY)
{
}

void KTimeType::ParseText()
{
    const std::string text = CopyText();
    const std::string clock = text.substr(0, TIME_LENGTH);
    unsigned short hour = 0;
    unsigned short minute = 0;
    unsigned short second = 0;
    int consumed = 0;
    if (std::sscanf(clock.c_str(), "%2hu:%2hu:%2hu%n", &hour, &minute, &second, &consumed) < 3 ||
        static_cast<size_t>(consumed) != clock.size()) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_TIME_MSGID(), clock);
    }
    size_t at = clock.size();
    uint32_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = ReadNanoseconds(text, ++at);
    }
    m_value.Hour = hour;
    m_value.Minute = minute;
    m_value.Second = second;
    m_value.Fraction = fraction;
    m_zone = ZoneOf(text.substr(at));
}

void KTimeType::InitializeCharBuffer()
{
    // 24:00:00 is the end of a day, a time the server holds.
    const bool endOfDay = m_value.Hour == 24 && m_value.Minute == 0 && m_value.Second == 0 && m_value.Fraction == 0;
    if ((m_value.Hour > 23 && !endOfDay) || m_value.Minute > 59 || m_value.Second > 61) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_TIME_MSGID(),
                        FormatText("%d:%d:%d", m_value.Hour, m_value.Minute, m_value.Second));
    }
    const std::string text = TimeOfDayText(m_value.Hour, m_value.Minute, m_value.Second, m_value.Fraction, m_zone);
    FormatOwnedText("%s", text.c_str());
}

} // namespace Kestova
