/*
 * Parses, formats and converts interval values. FieldsOf turns an interval type into a leading and
 * a trailing field, and the other functions loop over that range, using FieldOf to reach the
 * matching member of IntervalParts. Conversion adds the source fields up in the smallest unit of
 * their family and divides the total out again over the target's fields. The fraction stays
 * outside these loops, as nanoseconds handled only where the range ends in seconds.
 */
#include "IntervalParts.h"

#include "TypeCategory.h"

#include <cctype>
#include <cstdio>

namespace Kit {

namespace {

// The order from coarse to fine matters: loops count from leading to trailing, and ConvertInterval
// relies on each step going to a smaller unit.
enum Field { YEAR, MONTH, DAY, HOUR, MINUTE, SECOND };

struct FieldRange {
    Field leading;
    Field trailing;
};

FieldRange FieldsOf(std::int16_t type)
{
    switch (type) {
    case SQL_INTERVAL_YEAR:
        return {YEAR, YEAR};
    case SQL_INTERVAL_MONTH:
        return {MONTH, MONTH};
    case SQL_INTERVAL_YEAR_TO_MONTH:
        return {YEAR, MONTH};
    case SQL_INTERVAL_DAY:
        return {DAY, DAY};
    case SQL_INTERVAL_HOUR:
        return {HOUR, HOUR};
    case SQL_INTERVAL_MINUTE:
        return {MINUTE, MINUTE};
    case SQL_INTERVAL_SECOND:
        return {SECOND, SECOND};
    case SQL_INTERVAL_DAY_TO_HOUR:
        return {DAY, HOUR};
    case SQL_INTERVAL_DAY_TO_MINUTE:
        return {DAY, MINUTE};
    case SQL_INTERVAL_DAY_TO_SECOND:
        return {DAY, SECOND};
    case SQL_INTERVAL_HOUR_TO_MINUTE:
        return {HOUR, MINUTE};
    case SQL_INTERVAL_HOUR_TO_SECOND:
        return {HOUR, SECOND};
    default:
        // Takes SQL_INTERVAL_MINUTE_TO_SECOND and also any type not listed, so callers must pass
        // an interval type.
        return {MINUTE, SECOND};
    }
}

std::uint32_t& FieldOf(IntervalParts& parts, Field field)
{
    switch (field) {
    case YEAR:
        return parts.year;
    case MONTH:
        return parts.month;
    case DAY:
        return parts.day;
    case HOUR:
        return parts.hour;
    case MINUTE:
        return parts.minute;
    default:
        return parts.second;
    }
}

// Separator written before a field that is not the leading one.
char SeparatorBefore(Field field)
{
    // Together these give "1-02" for year to month and "3 04:05:06" for day to second.
    switch (field) {
    case MONTH:
        return '-';
    case HOUR:
        return ' ';
    default:
        return ':';
    }
}

// Units of each day-time field in seconds; year-month fields in months.
std::uint64_t UnitOf(Field field)
{
    // The two families use different base units, so totals from one must not be mixed with the
    // other; ConvertInterval checks the category first.
    switch (field) {
    case YEAR:
        return 12;
    case MONTH:
        return 1;
    case DAY:
        return 86400;
    case HOUR:
        return 3600;
    case MINUTE:
        return 60;
    default:
        return 1;
    }
}

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

unsigned DigitCount(std::uint64_t value)
{
    // Zero counts as one digit.
    unsigned digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

std::uint32_t Pow10(int exponent)
{
    // Holds up to 10^9 in 32 bits, so exponents must not exceed 9; zero or less gives 1.
    std::uint32_t result = 1;
    while (exponent-- > 0) {
        result *= 10;
    }
    return result;
}

}  // namespace

bool IsSingleFieldInterval(std::int16_t type)
{
    FieldRange range = FieldsOf(type);
    return range.leading == range.trailing;
}

bool HasSecondsField(std::int16_t type)
{
    return FieldsOf(type).trailing == SECOND;
}

std::uint32_t LeadingFieldValue(const IntervalParts& parts)
{
    // The cast only serves FieldOf, which takes a non-const reference; nothing is written through
    // it.
    return FieldOf(const_cast<IntervalParts&>(parts), FieldsOf(parts.type).leading);
}

IntervalStatus ParseInterval(const char* text, std::size_t length, std::int16_t type, IntervalParts& parts)
{
    parts = IntervalParts();
    parts.type = type;
    std::size_t pos = 0;
    while (pos < length && IsBlank(text[pos])) {
        ++pos;
    }
    while (length > pos && IsBlank(text[length - 1])) {
        --length;
    }
    if (pos < length && (text[pos] == '-' || text[pos] == '+')) {
        parts.negative = text[pos++] == '-';
    }
    FieldRange range = FieldsOf(type);
    // Each field of the type must be present with at least one digit, and each one after the
    // leading field needs its separator. Only the shape and the 32-bit size are checked.
    for (int field = range.leading; field <= range.trailing; ++field) {
        if (field != range.leading) {
            if (pos >= length || text[pos] != SeparatorBefore(static_cast<Field>(field))) {
                return IntervalStatus::Invalid;
            }
            ++pos;
        }
        std::size_t start = pos;
        std::uint64_t value = 0;
        while (pos < length && IsDigit(text[pos])) {
            value = value * 10 + static_cast<unsigned>(text[pos++] - '0');
            // Tested after each digit, so the 64-bit value cannot wrap however long the digit run
            // is.
            if (value > 0xFFFFFFFFu) {
                return IntervalStatus::LeadingFieldOverflow;
            }
        }
        if (pos == start) {
            return IntervalStatus::Invalid;
        }
        FieldOf(parts, static_cast<Field>(field)) = static_cast<std::uint32_t>(value);
    }
    if (range.trailing == SECOND && pos < length && text[pos] == '.') {
        ++pos;
        std::size_t digits = 0;
        for (; pos < length && IsDigit(text[pos]); ++pos, ++digits) {
            // Digits after the ninth are passed over without being stored, so the fraction stays
            // below 10^9.
            if (digits < 9) {
                parts.fraction = parts.fraction * 10 + static_cast<std::uint32_t>(text[pos] - '0');
            }
        }
        if (digits == 0) {
            return IntervalStatus::Invalid;
        }
        // Scales to nanoseconds: ".5" is one digit, so 5 * 10^8.
        parts.fraction *= Pow10(9 - static_cast<int>(digits < 9 ? digits : 9));
    }
    // Anything left over is refused, including a point after a type that does not end in seconds.
    return pos == length ? IntervalStatus::Ok : IntervalStatus::Invalid;
}

std::uint32_t FractionNanoseconds(std::uint32_t fraction, int precision, bool& cut)
{
    const unsigned digits = DigitCount(fraction);
    std::uint32_t kept = fraction;
    cut = false;
    // Only the surplus digits are divided away: 123456 at precision 3 is divided by 10^3, keeps
    // 123 and sets cut because 456 remains. A fraction of 5 at precision 3 is left whole and means
    // 5 thousandths, 5000000 ns.
    if (fraction != 0 && digits > static_cast<unsigned>(precision)) {
        // 10 to the power of up to 10: beyond 32 bits
        std::uint64_t dropped = 1;
        for (unsigned i = static_cast<unsigned>(precision); i < digits; ++i) {
            dropped *= 10;
        }
        kept = static_cast<std::uint32_t>(fraction / dropped);
        cut = fraction % dropped != 0;
    }
    // kept is below 10^precision, so the product stays below 10^9.
    return kept * Pow10(9 - precision);
}

std::size_t FormatInterval(const IntervalParts& parts, char* out, std::size_t& minimumLength)
{
    // A copy is needed because FieldOf returns a mutable reference.
    IntervalParts copy = parts;
    FieldRange range = FieldsOf(parts.type);
    int n = 0;
    if (parts.negative) {
        out[n++] = '-';
    }
    for (int field = range.leading; field <= range.trailing; ++field) {
        std::uint32_t value = FieldOf(copy, static_cast<Field>(field));
        // The leading field is written without padding, as its width varies; later fields get at
        // least two digits.
        if (field == range.leading) {
            n += std::snprintf(out + n, 24, "%u", value);
        } else {
            n += std::snprintf(out + n, 24, "%c%02u", SeparatorBefore(static_cast<Field>(field)), value);
        }
    }
    // Taken before the fraction is added: "3 04:05:06.5" has a minimum length of 10.
    minimumLength = static_cast<std::size_t>(n);
    // The remainder limits the fraction to the nine digits that the loop below trims. Being
    // nonzero, it also makes that loop stop.
    if (range.trailing == SECOND && parts.fraction % 1000000000u != 0) {
        char digits[16];
        std::snprintf(digits, sizeof(digits), "%09u", parts.fraction % 1000000000u);
        int count = 9;
        while (digits[count - 1] == '0') {
            --count;
        }
        n += std::snprintf(out + n, 16, ".%.*s", count, digits);
    }
    return static_cast<std::size_t>(n);
}

IntervalStatus ConvertInterval(const IntervalParts& source, std::int16_t targetType, int leadingPrecision,
                               int secondsPrecision, IntervalParts& target)
{
    if (CategoryOfSqlType(source.type) != CategoryOfSqlType(targetType)) {
        return IntervalStatus::Invalid;
    }
    IntervalParts copy = source;
    FieldRange from = FieldsOf(source.type);
    FieldRange to = FieldsOf(targetType);
    std::uint64_t total = 0;  // months, or whole seconds
    for (int field = from.leading; field <= from.trailing; ++field) {
        // UnitOf returns 64 bits, so the product is computed in 64 bits; even the largest day
        // count times 86400 fits.
        total += FieldOf(copy, static_cast<Field>(field)) * UnitOf(static_cast<Field>(field));
    }
    // Clears target while source is still needed for its sign and fraction, so the two must be
    // different objects.
    target = IntervalParts();
    target.type = targetType;
    target.negative = source.negative;
    for (int field = to.leading; field <= to.trailing; ++field) {
        std::uint64_t unit = UnitOf(static_cast<Field>(field));
        // Each field takes what it can and leaves the rest to finer ones: 1 day 2 hours is 93600
        // seconds, which as hour to minute gives 26 and 0.
        std::uint64_t value = total / unit;
        // Only the leading field can grow too large; each later one is below the ratio of its unit
        // to the one before.
        if (field == to.leading &&
            (value > 0xFFFFFFFFu || DigitCount(value) > static_cast<unsigned>(leadingPrecision))) {
            return IntervalStatus::LeadingFieldOverflow;
        }
        FieldOf(target, static_cast<Field>(field)) = static_cast<std::uint32_t>(value);
        total -= value * unit;
    }
    // A remainder is time finer than the last target field: 90 minutes as hours gives 1 and leaves
    // 1800 seconds.
    bool truncated = total != 0;
    if (to.trailing == SECOND) {
        int digits = secondsPrecision < 0 ? 0 : (secondsPrecision > 9 ? 9 : secondsPrecision);
        // Precision 3 gives a step of 10^6, so 123456789 is cut to 123000000.
        std::uint32_t step = Pow10(9 - digits);
        target.fraction = source.fraction / step * step;
        truncated = truncated || target.fraction != source.fraction;
    } else {
        truncated = truncated || source.fraction != 0;
    }
    return truncated ? IntervalStatus::TrailingFieldsTruncated : IntervalStatus::Ok;
}

}  // namespace Kit
