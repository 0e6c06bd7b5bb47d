#include "KDateType.h"

#include "KConstants.h"
#include "KTextForms.h"

#include <cstdio>

namespace Kestova {

namespace {
// "-9999-12-31" and its NUL.
constexpr uint64_t TEXT_CAPACITY = 12;
}

KDateType::KDateType(Kit::SqlTypeMetadata* metadata) : KBaseDataType(metadata, sizeof(Kit::TDWDate), TEXT_CAPACITY)
{
}

void KDateType::ParseText()
{
    const std::string text = CopyText();
    long long year = 0;
    unsigned short month = 0;
    unsigned short day = 0;
    if (std::sscanf(text.c_str(), "%5lld-%2hu-%2hu", &year, &month, &day) < 3) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_DATE_MSGID(), text);
    }
    if (EndsWithBC(text)) {
        year = -year;
    }
    if (year < -9999 || year > 9999) {
        ThrowValueError("22008", K_INVALID_DATE_MSGID(), text);
    }
    m_value.Year = static_cast<int16_t>(year);
    m_value.Month = month;
    m_value.Day = day;
}

void KDateType::InitializeCharBuffer()
{
    const int year = m_value.Year;
    if (year < -9999 || year > 9999 || m_value.Month < 1 || m_value.Month > 12 || m_value.Day < 1 ||
        m_value.Day > Kit::TDWDate::GetNumberDays(year, m_value.Month)) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_DATE_MSGID(),
                        FormatText("%d-%d-%d", year, m_value.Month, m_value.Day));
    }
    FormatOwnedText("%s%04d-%02u-%02u", year < 0 ? "-" : "", year < 0 ? -year : year, m_value.Month, m_value.Day);
}

} // namespace Kestova
