#include "KTimeType.h"

#include "KConstants.h"
#include "KFieldScanner.h"
#include "KTextForms.h"

#include <algorithm>
#include <string>

namespace Kestova {

namespace {
// "HH:MM:SS" and its NUL.
constexpr uint64_t TEXT_CAPACITY = 9;
constexpr size_t TIME_LENGTH = 8;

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
    // A fraction or zone after HH:MM:SS is not part of the value.
    KFieldScanner scan(m_text, std::min<uint64_t>(m_textLength, TIME_LENGTH));
    unsigned short hour = 0;
    unsigned short minute = 0;
    unsigned short second = 0;
    if (!ReadTime(scan, hour, minute, second) || scan.Consumed() != scan.Length()) {
        ThrowValueError(SQL_INVALID_DATETIME_FORMAT, K_INVALID_TIME_MSGID(), std::string(scan.Text(), scan.Length()));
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
    char text[TEXT_CAPACITY];
    char* end = WritePadded(text, m_value.Hour, 2);
    *end++ = ':';
    end = WritePadded(end, m_value.Minute, 2);
    *end++ = ':';
    end = WritePadded(end, m_value.Second, 2);
    CopyToOwnedText(text, static_cast<uint64_t>(end - text));
}

} // namespace Kestova
