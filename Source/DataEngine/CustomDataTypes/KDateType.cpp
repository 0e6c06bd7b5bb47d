/*
 * Converts dates between text and the kit's date structure. Parsing tries the server's usual form
 * first and falls back to a looser field-by-field read; both then share the era and year checks.
 * Writing validates the whole date before any character is produced. Infinite dates stay as text:
 * GetBuffer refuses them, while character output can still show them.
 */
#include "KDateType.h"

#include "KConstants.h"
#include "KFieldScanner.h"
#include "KTextForms.h"

#include <string>

namespace Kestova {

namespace {
// "9999-12-31 BC" and its NUL.
constexpr uint64_t TEXT_CAPACITY = 14;
}

KDateType::KDateType(Kit::SqlTypeMetadata* metadata) : KBaseDataType(metadata, sizeof(Kit::TDWDate), TEXT_CAPACITY)
{
}

// "infinity" and "-infinity" are dates no date structure holds.
const char* KDateType::TextOnlyValueState() const
{
    return IsInfiniteDateText(m_text, m_textLength) ? SQL_INVALID_DATETIME_FORMAT : nullptr;
}

void KDateType::ParseText()
{
    KFieldScanner scan(m_text, m_textLength);
    long long year = 0;
    unsigned short month = 0;
    unsigned short day = 0;
    uint32_t canonical[3];
    // A failed match leaves the scanner at the start, so the looser read below sees the whole
    // text.
    if (scan.ReadExactForm("dddd-dd-dd", canonical)) {
        year = canonical[0];
        month = static_cast<unsigned short>(canonical[1]);
        day = static_cast<unsigned short>(canonical[2]);
    } else if (!(scan.ReadNumber(5, year) && scan.Take('-') && scan.ReadUnsignedShort(2, month) && scan.Take('-') &&
                 scan.ReadUnsignedShort(2, day))) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_DATE_MSGID(), std::string(scan.Text(), scan.Length()));
    }
    // The era turns into a sign: "0044-03-15 BC" is stored as year -44.
    if (scan.EndsWithBC()) {
        year = -year;
    }
    // Five characters allow a sign and four digits, but also five digits: "12345-01-01" reaches
    // this check and is refused. It also keeps the cast to int16_t within range.
    if (year < -9999 || year > 9999) {
        ThrowValueError("22008", K_INVALID_DATE_MSGID(), std::string(scan.Text(), scan.Length()));
    }
    m_value.Year = static_cast<int16_t>(year);
    m_value.Month = month;
    m_value.Day = day;
}

void KDateType::InitializeCharBuffer()
{
    const int year = m_value.Year;
    // The month is checked before GetNumberDays is asked about it. The year limit keeps the text
    // within its 14 characters.
    if (year < -9999 || year > 9999 || m_value.Month < 1 || m_value.Month > 12 || m_value.Day < 1 ||
        m_value.Day > Kit::TDWDate::GetNumberDays(year, m_value.Month)) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_DATE_MSGID(),
                        FormatText("%d-%d-%d", year, m_value.Month, m_value.Day));
    }
    char text[TEXT_CAPACITY];
    char* end = WritePadded(text, static_cast<uint32_t>(year < 0 ? -year : year), 4);
    *end++ = '-';
    end = WritePadded(end, m_value.Month, 2);
    *end++ = '-';
    end = WritePadded(end, m_value.Day, 2);
    end = WriteEra(end, year);
    CopyToOwnedText(text, static_cast<uint64_t>(end - text));
}

} // namespace Kestova
