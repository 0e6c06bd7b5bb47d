/*
 * Converts day-to-second intervals, with the metadata's precision setting the unit of the fraction
 * both ways. ParseDaySecondInterval splits the text, and the fields are copied into the kit's
 * structure.
 */
#include "KIntervalDaySecondType.h"

#include "KIntervalFields.h"

namespace Kestova {

namespace {
constexpr uint64_t TEXT_CAPACITY = 64;
}

KIntervalDaySecondType::KIntervalDaySecondType(Kit::SqlTypeMetadata* metadata)
    : KBaseDataType(metadata, sizeof(Kit::TDWDaySecondInterval), TEXT_CAPACITY)
{
}

void KIntervalDaySecondType::ParseText()
{
    const KIntervalFields fields = ParseDaySecondInterval(m_text, m_textLength, GetMetadata()->GetPrecision());
    m_value.Day = fields.day;
    m_value.Hour = fields.hour;
    m_value.Minute = fields.minute;
    m_value.Second = fields.second;
    m_value.Fraction = fields.fraction;
    m_value.IsNegative = fields.negative;
}

void KIntervalDaySecondType::InitializeCharBuffer()
{
    const int precision = GetMetadata()->GetPrecision();
    const char* sign = m_value.IsNegative ? "-" : "";
    // Padding to the precision keeps the fraction's unit: 50 at precision 3 is written ".050",
    // where ".50" would read back as 500.
    if (m_value.Fraction != 0 || precision > 0) {
        FormatOwnedText("%s%u %02u:%02u:%02u.%0*u", sign, m_value.Day, m_value.Hour, m_value.Minute, m_value.Second,
                        precision, m_value.Fraction);
    } else {
        FormatOwnedText("%s%u %02u:%02u:%02u", sign, m_value.Day, m_value.Hour, m_value.Minute, m_value.Second);
    }
}

} // namespace Kestova
