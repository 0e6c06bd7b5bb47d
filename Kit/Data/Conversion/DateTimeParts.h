#pragma once
// Dates, times and timestamps as plain fields, with the parsing, checking and
// formatting of their ODBC literal forms (yyyy-mm-dd, hh:mm:ss[.f...],
// yyyy-mm-dd hh:mm:ss[.f...]).

#include <cstddef>
#include <cstdint>

namespace Kit {

struct DateTimeParts {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    std::uint32_t fraction = 0;  // nanoseconds
};

enum class DateTimeLiteral { Invalid, Date, Time, Timestamp };

struct ParsedDateTime {
    DateTimeLiteral kind = DateTimeLiteral::Invalid;
    DateTimeParts parts;
    // Fraction digits past nanoseconds were nonzero and dropped.
    bool fractionTruncated = false;
};

// Parses a date, time or timestamp literal with optional surrounding blanks.
// Only the shape is checked here; IsValidDate and IsValidTime check the values.
ParsedDateTime ParseDateTimeLiteral(const char* text, std::size_t length);

unsigned DaysInMonth(int year, unsigned month);
bool IsValidDate(const DateTimeParts& parts);
bool IsValidTime(const DateTimeParts& parts);

// Each writes the literal NUL-terminated into out (at least 40 bytes) and
// returns its length; the fraction is written only when nonzero, without
// trailing zeros. A negative year (a year BC) is written with its digits
// alone and " BC" at the end.
std::size_t FormatDate(const DateTimeParts& parts, char* out);
std::size_t FormatTime(const DateTimeParts& parts, char* out);
std::size_t FormatTimestamp(const DateTimeParts& parts, char* out);

// Characters of the formatted literal that must fit in a character buffer:
// everything but the fraction (all of it for a year BC, whose era follows).
constexpr std::size_t DATE_LITERAL_LENGTH = 10;
constexpr std::size_t TIME_LITERAL_LENGTH = 8;
constexpr std::size_t TIMESTAMP_LITERAL_LENGTH = 19;

}  // namespace Kit
