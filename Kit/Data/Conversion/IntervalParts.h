#pragma once
// Intervals as plain fields, with the ODBC interval value text
// ("-1-02", "3 04:05:06.5", "12:30" ...) and the moves between interval types
// of one family (year-month or day-time).

#include <cstddef>
#include <cstdint>

namespace Kit {

struct IntervalParts {
    std::int16_t type = 0;  // SQL_INTERVAL_YEAR ... SQL_INTERVAL_MINUTE_TO_SECOND
    bool negative = false;
    std::uint32_t year = 0;
    std::uint32_t month = 0;
    std::uint32_t day = 0;
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    std::uint32_t second = 0;
    std::uint32_t fraction = 0;  // nanoseconds
    // Reading a value whose fraction had more digits than its precision dropped nonzero digits.
    bool fractionCut = false;
};

enum class IntervalStatus {
    Ok,
    TrailingFieldsTruncated,  // nonzero trailing fields or fraction digits dropped
    LeadingFieldOverflow,     // 22015
    Invalid,                  // not a value of that interval type (22018)
};

bool IsSingleFieldInterval(std::int16_t type);
bool HasSecondsField(std::int16_t type);

// The value of the interval's leading field.
std::uint32_t LeadingFieldValue(const IntervalParts& parts);

// Parses an interval value of the given type (fields only, optional sign and
// surrounding blanks); Invalid when the text does not have that shape.
IntervalStatus ParseInterval(const char* text, std::size_t length, std::int16_t type, IntervalParts& parts);

// Nanoseconds of a fraction held in units of `precision` (0 to 9) digits. A fraction of more
// digits than that (a text's digits kept as read) keeps its leading `precision` digits; cut tells
// whether a nonzero digit was dropped.
std::uint32_t FractionNanoseconds(std::uint32_t fraction, int precision, bool& cut);

// Writes the interval value text NUL-terminated into out (at least 64 bytes),
// fraction without trailing zeros and only when nonzero. minimumLength gets the
// characters before the fraction.
std::size_t FormatInterval(const IntervalParts& parts, char* out, std::size_t& minimumLength);

// Expresses source as an interval of targetType of the same family, with the
// leading field limited to leadingPrecision digits and the fraction to
// secondsPrecision digits. Invalid across families.
IntervalStatus ConvertInterval(const IntervalParts& source, std::int16_t targetType, int leadingPrecision,
                               int secondsPrecision, IntervalParts& target);

}  // namespace Kit
