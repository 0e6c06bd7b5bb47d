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

KTimeType::KTimeType(Kit::SqlTypeMetadata* metadata) : KBaseDataType(metadata, sizeof(Kit::SqlTimeValue), TEXT_CAPACITY)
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
    m_value.hour = hour;
    m_value.minute = minute;
    m_value.second = second;
    m_value.fraction = 0;
}

void KTimeType::InitializeCharBuffer()
{
    if (m_value.hour > 23 || m_value.minute > 59 || m_value.second > 61) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_TIME_MSGID(),
                        FormatText("%d:%d:%d", m_value.hour, m_value.minute, m_value.second));
    }
    FormatOwnedText("%02u:%02u:%02u", m_value.hour, m_value.minute, m_value.second);
}

} // namespace Kestova
