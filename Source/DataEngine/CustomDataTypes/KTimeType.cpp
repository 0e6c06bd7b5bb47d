#include "KTimeType.h"

#include "KConstants.h"
#include "KTextForms.h"

#include <cstdio>

namespace Kestova {

namespace {
// "HH:MM:SS" and its NUL.
constexpr uint64_t TEXT_CAPACITY = 9;
constexpr size_t TIME_LENGTH = 8;
}

KTimeType::KTimeType(Kit::SqlTypeMetadata* metadata) : KBaseDataType(metadata, sizeof(Kit::TDWTime), TEXT_CAPACITY)
{
}

void KTimeType::ParseText()
{
    const std::string text = CopyText().substr(0, TIME_LENGTH);
    unsigned short hour = 0;
    unsigned short minute = 0;
    unsigned short second = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%2hu:%2hu:%2hu%n", &hour, &minute, &second, &consumed) < 3 ||
        static_cast<size_t>(consumed) != text.size()) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_TIME_MSGID(), text);
    }
    m_value.Hour = hour;
    m_value.Minute = minute;
    m_value.Second = second;
    m_value.Fraction = 0;
}

void KTimeType::InitializeCharBuffer()
{
    if (m_value.Hour > 23 || m_value.Minute > 59 || m_value.Second > 61) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_TIME_MSGID(),
                        FormatText("%d:%d:%d", m_value.Hour, m_value.Minute, m_value.Second));
    }
    FormatOwnedText("%02u:%02u:%02u", m_value.Hour, m_value.Minute, m_value.Second);
}

} // namespace Kestova
