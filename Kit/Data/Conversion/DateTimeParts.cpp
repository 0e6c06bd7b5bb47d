/*
 * Turns date, time and timestamp text into DateTimeParts and back, and checks field values.
 * Parsing runs a LiteralReader once from left to right: a look ahead decides between date and
 * time, then ReadDate and ReadTime consume the fields and leave the cursor for the next step.
 * Parsing settles only the shape, so callers run IsValidDate or IsValidTime on the result.
 * Formatting works the other way, with helpers that append to one caller buffer and pass the
 * running length along, the era last.
 */
#include "DateTimeParts.h"

#include "DateTimeText.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Kit {

namespace {

// Cursor over the characters between m_pos and m_end. It keeps m_pos <= m_end, and the text need
// not be NUL-terminated. It holds only a pointer, so the text must outlive it.
class LiteralReader {
public:
    LiteralReader(const char* text, std::size_t length) : m_text(text), m_end(length)
    {
        // Blank or empty text ends with m_pos equal to m_end, so AtEnd is true at once.
        while (m_pos < m_end && IsBlank(m_text[m_pos])) {
            ++m_pos;
        }
        while (m_end > m_pos && IsBlank(m_text[m_end - 1])) {
            --m_end;
        }
    }

    bool AtEnd() const { return m_pos == m_end; }
    bool Peek(char c) const { return m_pos < m_end && m_text[m_pos] == c; }

    bool Expect(char c)
    {
        if (!Peek(c)) {
            return false;
        }
        ++m_pos;
        return true;
    }

    // Reads minDigits to maxDigits decimal digits.
    bool Number(std::size_t minDigits, std::size_t maxDigits, unsigned& value)
    {
        std::size_t digits = 0;
        value = 0;
        // Stopping at maxDigits leaves further digits unread, and the caller's next Expect or
        // AtEnd refuses them: with a limit of 2, "123" gives 12 and leaves '3'.
        while (m_pos < m_end && digits < maxDigits && IsDigit(m_text[m_pos])) {
            value = value * 10 + static_cast<unsigned>(m_text[m_pos++] - '0');
            ++digits;
        }
        return digits >= minDigits;
    }

    // Reads the digits of a fraction as nanoseconds; notes dropped nonzero digits.
    bool Fraction(std::uint32_t& nanoseconds, bool& truncated)
    {
        std::size_t digits = 0;
        nanoseconds = 0;
        while (m_pos < m_end && IsDigit(m_text[m_pos])) {
            char c = m_text[m_pos++];
            // Nine digits stay below 10^9 and so fit 32 bits; later digits are still consumed so
            // that the end of the literal can be reached.
            if (digits < 9) {
                nanoseconds = nanoseconds * 10 + static_cast<std::uint32_t>(c - '0');
            } else if (c != '0') {
                truncated = true;
            }
            ++digits;
        }
        // Scales short fractions up to nanoseconds: ".5" reads as 5 and gets eight more zeros,
        // 500000000.
        for (std::size_t i = digits; i < 9; ++i) {
            nanoseconds *= 10;
        }
        return digits > 0;
    }

    // The text ahead looks like a date (digits then '-').
    bool DateAhead() const
    {
        std::size_t i = m_pos;
        while (i < m_end && IsDigit(m_text[i])) {
            ++i;
        }
        return i > m_pos && i < m_end && m_text[i] == '-';
    }

private:
    static bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    const char* m_text;
    std::size_t m_end;
    std::size_t m_pos = 0;
};

bool ReadDate(LiteralReader& reader, DateTimeParts& parts)
{
    unsigned year;
    if (!reader.Number(1, 4, year) || !reader.Expect('-') || !reader.Number(1, 2, parts.month) ||
        !reader.Expect('-') || !reader.Number(1, 2, parts.day)) {
        return false;
    }
    parts.year = static_cast<int>(year);
    return true;
}

bool ReadTime(LiteralReader& reader, ParsedDateTime& parsed)
{
    DateTimeParts& parts = parsed.parts;
    if (!reader.Number(1, 2, parts.hour) || !reader.Expect(':') || !reader.Number(1, 2, parts.minute) ||
        !reader.Expect(':') || !reader.Number(1, 2, parts.second)) {
        return false;
    }
    // The fraction is optional, but a point with no digit after it fails in Fraction.
    if (reader.Expect('.')) {
        return reader.Fraction(parts.fraction, parsed.fractionTruncated);
    }
    return true;
}

std::size_t AppendFraction(std::uint32_t fraction, char* out, std::size_t length)
{
    if (fraction == 0) {
        return length;
    }
    char digits[16];
    // Padding to nine digits keeps the leading zeros that give the digits their place: 500000
    // becomes "000500000" and is written as ".0005". The fraction must be below 10^9, as
    // IsValidTime demands.
    std::snprintf(digits, sizeof(digits), "%09u", static_cast<unsigned>(fraction));
    std::size_t n = 9;
    // Needs no lower bound, because a nonzero fraction has a nonzero digit to stop at.
    while (digits[n - 1] == '0') {
        --n;
    }
    out[length++] = '.';
    for (std::size_t i = 0; i < n; ++i) {
        out[length++] = digits[i];
    }
    out[length] = '\0';
    return length;
}

// The day without its era: the year's digits alone.
std::size_t FormatDay(const DateTimeParts& parts, char* out)
{
    const int year = parts.year < 0 ? -parts.year : parts.year;
    return static_cast<std::size_t>(std::snprintf(out, 40, "%04d-%02u-%02u", year, parts.month, parts.day));
}

// A year BC is written as the server writes it, " BC" after everything else: a signed year would
// be read by ISO 8601 as the year before (-0044 is 45 BC there).
std::size_t AppendEra(const DateTimeParts& parts, char* out, std::size_t length)
{
    static const char ERA[] = " BC";
    if (parts.year >= 0) {
        return length;
    }
    // Copies the NUL of ERA too, which the returned length leaves out.
    std::memcpy(out + length, ERA, sizeof ERA);
    return length + sizeof ERA - 1;
}

}  // namespace

ParsedDateTime ParseDateTimeLiteral(const char* text, std::size_t length)
{
    ParsedDateTime parsed;
    LiteralReader reader(text, length);
    // Digits followed by '-' commit to a date; there is no second try as a time.
    if (reader.DateAhead()) {
        if (!ReadDate(reader, parsed.parts)) {
            return parsed;
        }
        if (reader.AtEnd()) {
            parsed.kind = DateTimeLiteral::Date;
            return parsed;
        }
        // Exactly one space may separate date and time. A failure returns a fresh result, so
        // fields already read do not leak out.
        if (!reader.Expect(' ') || !ReadTime(reader, parsed) || !reader.AtEnd()) {
            return ParsedDateTime();
        }
        parsed.kind = DateTimeLiteral::Timestamp;
        return parsed;
    }
    if (!ReadTime(reader, parsed) || !reader.AtEnd()) {
        return ParsedDateTime();
    }
    parsed.kind = DateTimeLiteral::Time;
    return parsed;
}

unsigned DaysInMonth(int year, unsigned month)
{
    // The month is tested before it is narrowed to 16 bits, where 65537 would turn into 1.
    return month > 12 ? 0 : DaysInMonth(static_cast<std::int64_t>(year), static_cast<std::uint16_t>(month));
}

bool IsValidDate(const DateTimeParts& parts)
{
    // A month above 12 has 0 days, so no day from 1 up can pass and the month needs no test of its
    // own here.
    return parts.year >= -9999 && parts.year <= 9999 && parts.day >= 1 &&
           parts.day <= DaysInMonth(parts.year, parts.month);
}

bool IsValidTime(const DateTimeParts& parts)
{
    // Seconds 60 and 61 leave room for leap seconds, as ODBC does.
    return parts.hour <= 23 && parts.minute <= 59 && parts.second <= 61 && parts.fraction <= 999999999;
}

std::size_t FormatDate(const DateTimeParts& parts, char* out)
{
    return AppendEra(parts, out, FormatDay(parts, out));
}

std::size_t FormatTime(const DateTimeParts& parts, char* out)
{
    int n = std::snprintf(out, 40, "%02u:%02u:%02u", parts.hour, parts.minute, parts.second);
    return AppendFraction(parts.fraction, out, static_cast<std::size_t>(n));
}

std::size_t FormatTimestamp(const DateTimeParts& parts, char* out)
{
    // Builds day, blank, time and era in that order: year -44 gives "0044-03-15 10:00:00 BC".
    std::size_t n = FormatDay(parts, out);
    out[n++] = ' ';
    n += FormatTime(parts, out + n);
    return AppendEra(parts, out, n);
}

}  // namespace Kit
