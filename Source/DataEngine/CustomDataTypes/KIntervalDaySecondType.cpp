#include "KIntervalDaySecondType.h"

#include "KIntervalFields.h"

namespace Kestova {

namespace {
constexpr uint64_t TEXT_CAPACITY = 64;
}

KIntervalDaySecondType::KIntervalDaySecondType(Kit::SqlTypeMetadata* metadata)
    : KBaseDataType(metadata, sizeof(Kit::SqlIntervalValue), TEXT_CAPACITY)
{
}

void KIntervalDaySecondType::ParseText()
{
    m_value = ParseDaySecondInterval(m_text, m_textLength, GetMetadata()->GetPrecision());
}

void KIntervalDaySecondType::InitializeCharBuffer()
{
    const int precision = GetMetadata()->GetPrecision();
    const char* sign = m_value.negative ? "-" : "";
    if (m_value.fraction != 0 || precision > 0) {
        FormatOwnedText("%s%u %02u:%02u:%02u.%0*u", sign, m_value.day, m_value.hour, m_value.minute, m_value.second,
                        precision, m_value.fraction);
    } else {
        FormatOwnedText("%s%u %02u:%02u:%02u", sign, m_value.day, m_value.hour, m_value.minute, m_value.second);
    }
}

} // namespace Kestova
