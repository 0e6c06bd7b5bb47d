/*
 * Converts between a time's text and its hour, minute, second and fraction fields, with the zone
 * kept beside them as text. ParseText reads the fixed eight-character clock first and then
 * whatever follows it, checking the form only. InitializeCharBuffer checks the ranges and writes
 * the text back, including the zone that ParseText left in m_zone.
 */
#include "KTimeType.h"

#include "KConstants.h"
#include "KFieldScanner.h"
#include "KTextForms.h"

#include <algorithm>
#include <string>

namespace Kestova {

namespace {
// "HH:MM:SS" and its NUL; a fraction or a zone gets room of its own.
constexpr uint64_t TEXT_CAPACITY = 9;
constexpr size_t TIME_LENGTH = 8;

// Tries the exact two-digit form first and falls back to reading field by field. It does not look
// at what follows the seconds; ParseText checks that.
bool ReadTime(KFieldScanner& scan, unsigned short& hour, unsigned short& minute, unsigned short& second)
{
    uint32_t canonical[3];
    if (!scan.ReadExactForm("dd:dd:dd", canonical)) {
        return scan.ReadUnsignedShort(2, hour) && scan.Take(':') && scan.ReadUnsignedShort(2, minute) &&
               scan.Take(':') && scan.ReadUnsignedShort(2, second);
    }
    hour = static_cast<unsigned short>(canonical[0]);
    minute = static_cast<unsigned short>(canonical[1]);
    second = static_cast<unsigned short>(canonical[2]);
    return true;
}
} // namespace

KTimeType::KTimeType(Kit::SqlTypeMetadata* metadata) : KBaseDataType(metadata, sizeof(Kit::TDWTime), TEXT_CAPACITY)
{
}

void KTimeType::ParseText()
{
    // HH:MM:SS first; a fraction and a zone may follow.
    KFieldScanner scan(m_text, std::min<uint64_t>(m_textLength, TIME_LENGTH));
    unsigned short hour = 0;
    unsigned short minute = 0;
    unsigned short second = 0;
    if (!ReadTime(scan, hour, minute, second) || scan.Consumed() != scan.Length()) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_TIME_MSGID(), std::string(scan.Text(), scan.Length()));
    }
    uint32_t fraction = 0;
    // Cleared before the length test, so that a text without a zone does not keep the zone of the
    // value read before it.
    m_zone.clear();
    if (m_textLength > TIME_LENGTH) {
        // The text ends at its first NUL, which may come before the clock's end.
        const std::string text = CopyText();
        size_t at = std::min(TIME_LENGTH, text.size());
        if (at < text.size() && text[at] == '.') {
            // The index is moved past the point and then past the digits, which leaves it where
            // the zone starts: "10:20:30.25+02" gives 250000000 and "+02".
            fraction = ReadNanoseconds(text, ++at);
        }
        m_zone = ZoneOf(text.substr(at));
    }
    m_value.Hour = hour;
    m_value.Minute = minute;
    m_value.Second = second;
    m_value.Fraction = fraction;
}

void KTimeType::InitializeCharBuffer()
{
    // 24:00:00 is the end of a day, a time the server holds.
    const bool endOfDay = m_value.Hour == 24 && m_value.Minute == 0 && m_value.Second == 0 && m_value.Fraction == 0;
    // Seconds of 60 and 61 pass, which leaves room for leap seconds.
    if ((m_value.Hour > 23 && !endOfDay) || m_value.Minute > 59 || m_value.Second > 61) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_TIME_MSGID(),
                        FormatText("%d:%d:%d", m_value.Hour, m_value.Minute, m_value.Second));
    }
    if (m_value.Fraction != 0 || !m_zone.empty()) {
        const std::string text = TimeOfDayText(m_value.Hour, m_value.Minute, m_value.Second, m_value.Fraction, m_zone);
        CopyToOwnedText(text.data(), text.size());
        return;
    }
    // The range check above holds every field to two digits, so the eight characters always fit.
    // No NUL is written here; the length is passed on instead.
    char text[TEXT_CAPACITY];
    char* end = WritePadded(text, m_value.Hour, 2);
    *end++ = ':';
    end = WritePadded(end, m_value.Minute, 2);
    *end++ = ':';
    end = WritePadded(end, m_value.Second, 2);
    CopyToOwnedText(text, static_cast<uint64_t>(end - text));
}

} // namespace Kestova
