/*
 * Moves a number between its three forms (128-bit integer, floating point, exact decimal) and the
 * targets a caller asks for. The From functions, ParseNumber and NumberFromInterval build a
 * NumberValue whose kind tells which member is valid, and the To functions switch on it. Targets
 * that need decimal digits go through AsDecimal, while integers and floating types are reached
 * directly. The result is a NumberFit: OutOfRange means no usable value, FractionDropped a value
 * that lost digits.
 */
#include "Conversion/NumberValue.h"

#include "NumberConverter.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace Kit {

namespace {

unsigned __int128 Magnitude(__int128 value)
{
    // The lowest __int128 has no positive counterpart, so 1 is added before negating and again
    // afterwards as unsigned: -5 becomes 4, then 5.
    return value < 0 ? static_cast<unsigned __int128>(-(value + 1)) + 1 : static_cast<unsigned __int128>(value);
}

// An exact decimal for any kind; false for infinities and NaN.
bool AsDecimal(const NumberValue& value, Decimal& out)
{
    switch (value.kind) {
    case NumberValue::Kind::Integer:
        out = Decimal::FromUnscaled(Magnitude(value.integer), 0, value.integer < 0);
        return true;
    case NumberValue::Kind::Real: {
        // Infinities and NaN have no digits, so they stop here before any text is made.
        if (!std::isfinite(value.real)) {
            return false;
        }
        char text[64];
        // A double goes through its text form so that the decimal has the digits a user would see.
        // The single-precision flag picks the float conversion, which avoids digits that come only
        // from widening to double.
        std::size_t n = value.isSinglePrecision
                            ? NumberConverter::ConvertDouble32ToCharArray(static_cast<float>(value.real), text,
                                                                          sizeof(text))
                            : NumberConverter::ConvertDouble64ToCharArray(value.real, text, sizeof(text));
        return out.Parse(text, n);
    }
    default:
        out = value.exact;
        return true;
    }
}

template <typename T>
NumberFit FitInteger(__int128 whole, bool fractionDropped, T& out)
{
    // Comparing as __int128 handles signed and unsigned targets alike, since each instantiated
    // type fits in it. out is left alone when the value does not fit.
    if (whole < static_cast<__int128>(std::numeric_limits<T>::min()) ||
        whole > static_cast<__int128>(std::numeric_limits<T>::max())) {
        return NumberFit::OutOfRange;
    }
    out = static_cast<T>(whole);
    return fractionDropped ? NumberFit::FractionDropped : NumberFit::Exact;
}

unsigned DigitCount(unsigned __int128 value)
{
    unsigned digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

NumberValue NumberValue::FromInteger(__int128 value)
{
    NumberValue result;
    result.kind = Kind::Integer;
    result.integer = value;
    return result;
}

NumberValue NumberValue::FromReal(double value, bool isSinglePrecision)
{
    NumberValue result;
    result.kind = Kind::Real;
    result.real = value;
    result.isSinglePrecision = isSinglePrecision;
    return result;
}

NumberValue NumberValue::FromExact(const Decimal& value, int minFraction)
{
    NumberValue result;
    result.kind = Kind::Exact;
    result.exact = value;
    // Keeps trailing zeros for FormatNumber, as Decimal strips them: 12.5 with minFraction 2
    // prints as "12.50".
    result.minFraction = minFraction;
    return result;
}

bool ParseNumber(const char* text, std::size_t length, NumberValue& value)
{
    // The kind is set before parsing, so value is changed even when the text is refused.
    value.kind = NumberValue::Kind::Exact;
    value.minFraction = 0;
    return value.exact.Parse(text, length);
}

NumberValue NumberFromInterval(const IntervalParts& parts)
{
    // Only the leading field is read, so the result is the whole value only for a single-field
    // interval.
    __int128 whole = LeadingFieldValue(parts);
    if (parts.type == SQL_INTERVAL_SECOND && parts.fraction != 0) {
        // Joins seconds and nanoseconds into one integer with scale 9: 5 seconds and 250000000 ns
        // become 5250000000, which is 5.25. The sign is passed separately because scaled is a
        // magnitude.
        unsigned __int128 scaled = static_cast<unsigned __int128>(whole) * 1000000000u + parts.fraction;
        return NumberValue::FromExact(Decimal::FromUnscaled(scaled, 9, parts.negative), 0);
    }
    return NumberValue::FromInteger(parts.negative ? -whole : whole);
}

template <typename T>
NumberFit ToInteger(const NumberValue& value, T& out)
{
    switch (value.kind) {
    case NumberValue::Kind::Integer:
        return FitInteger(value.integer, false, out);
    case NumberValue::Kind::Real: {
        double whole = std::trunc(value.real);
        // Must come before the cast to __int128, which is undefined for values it cannot hold. The
        // negated form also refuses NaN, for which every comparison is false. For 64-bit types the
        // maximum already rounds up to a power of two as a double, so the strict '<' excludes that
        // value.
        if (!(whole >= static_cast<double>(std::numeric_limits<T>::min()) &&
              whole < static_cast<double>(std::numeric_limits<T>::max()) + 1.0)) {
            return NumberFit::OutOfRange;
        }
        return FitInteger(static_cast<__int128>(whole), whole != value.real, out);
    }
    default: {
        // Truncates a copy because value is const; the returned flag becomes FractionDropped.
        Decimal copy = value.exact;
        bool dropped = copy.TruncateToScale(0);
        unsigned __int128 magnitude;
        // The 2^100 bound lies far above each target type, and it makes the conversion to signed
        // __int128 and the negation free of overflow.
        if (!copy.ToUnsigned128(magnitude) || magnitude > (static_cast<unsigned __int128>(1) << 100)) {
            return NumberFit::OutOfRange;
        }
        __int128 whole = static_cast<__int128>(magnitude);
        return FitInteger(copy.IsNegative() ? -whole : whole, dropped, out);
    }
    }
}

// The template body is defined only in this source file, so a new target type needs its own line
// here to link.
template NumberFit ToInteger<std::int8_t>(const NumberValue&, std::int8_t&);
template NumberFit ToInteger<std::uint8_t>(const NumberValue&, std::uint8_t&);
template NumberFit ToInteger<std::int16_t>(const NumberValue&, std::int16_t&);
template NumberFit ToInteger<std::uint16_t>(const NumberValue&, std::uint16_t&);
template NumberFit ToInteger<std::int32_t>(const NumberValue&, std::int32_t&);
template NumberFit ToInteger<std::uint32_t>(const NumberValue&, std::uint32_t&);
template NumberFit ToInteger<std::int64_t>(const NumberValue&, std::int64_t&);
template NumberFit ToInteger<std::uint64_t>(const NumberValue&, std::uint64_t&);

NumberFit ToBit(const NumberValue& value, std::uint8_t& out)
{
    // Values from 0 up to (not including) 2 fit, losing any fraction.
    bool negative = value.kind == NumberValue::Kind::Integer ? value.integer < 0
                    : value.kind == NumberValue::Kind::Real  ? value.real < 0
                                                             : value.exact.IsNegative();
    std::uint8_t whole = 0;
    // Negative values are refused before truncation, which would otherwise turn -0.5 into 0. The
    // local variable keeps out unchanged when the value is, say, 7.
    NumberFit fit = negative ? NumberFit::OutOfRange : ToInteger<std::uint8_t>(value, whole);
    if (fit == NumberFit::OutOfRange || whole > 1) {
        return NumberFit::OutOfRange;
    }
    out = whole;
    return fit;
}

template <typename T>
NumberFit ToFloating(const NumberValue& value, T& out)
{
    double result;
    switch (value.kind) {
    case NumberValue::Kind::Integer:
        // Any __int128 is within the float range, so this can lose low digits but not overflow.
        // Such rounding is still reported as Exact.
        result = static_cast<double>(value.integer);
        break;
    case NumberValue::Kind::Real:
        result = value.real;
        break;
    default:
        if (!value.exact.ToDouble(result)) {
            return NumberFit::OutOfRange;
        }
        break;
    }
    // Infinities and NaN pass through to the target type. Only a finite value too large for T is
    // refused, such as 1e39 for float.
    if (std::isfinite(result) && std::fabs(result) > static_cast<double>(std::numeric_limits<T>::max())) {
        return NumberFit::OutOfRange;
    }
    out = static_cast<T>(result);
    return NumberFit::Exact;
}

template NumberFit ToFloating<float>(const NumberValue&, float&);
template NumberFit ToFloating<double>(const NumberValue&, double&);

NumberFit ToNumericStruct(const NumberValue& value, int precision, int scale, SQL_NUMERIC_STRUCT& out)
{
    Decimal decimal;
    if (!AsDecimal(value, decimal)) {
        return NumberFit::OutOfRange;
    }
    // Rounding comes before the precision check because it can add a digit: 99.995 at scale 2
    // becomes 100.00, unscaled 10000, which no longer fits precision 4.
    bool dropped = decimal.RoundToScale(scale);
    unsigned __int128 magnitude;
    // Zero is exempt from the digit count, as it would count as one digit.
    if (!decimal.ToUnscaled(scale, magnitude) || (magnitude != 0 && DigitCount(magnitude) > static_cast<unsigned>(precision))) {
        return NumberFit::OutOfRange;
    }
    out.precision = static_cast<SQLCHAR>(precision);
    out.scale = static_cast<SQLSCHAR>(scale);
    // In SQL_NUMERIC_STRUCT a sign of 1 means positive and 0 negative.
    out.sign = decimal.IsNegative() ? 0 : 1;
    // Stores the lowest byte first, as ODBC requires: 258 gives the bytes 2, 1 and then zeros.
    for (int i = 0; i < SQL_MAX_NUMERIC_LEN; ++i) {
        out.val[i] = static_cast<SQLCHAR>(magnitude & 0xFF);
        magnitude >>= 8;
    }
    return dropped ? NumberFit::FractionDropped : NumberFit::Exact;
}

NumberFit ToDecimal(const NumberValue& value, Decimal& out)
{
    return AsDecimal(value, out) ? NumberFit::Exact : NumberFit::OutOfRange;
}

NumberFit ToSingleFieldInterval(const NumberValue& value, std::int16_t type, int leadingPrecision,
                                IntervalParts& out)
{
    Decimal decimal;
    if (!AsDecimal(value, decimal)) {
        return NumberFit::OutOfRange;
    }
    // From here on out is overwritten, so a later OutOfRange leaves it cleared apart from type and
    // sign.
    out = IntervalParts();
    out.type = type;
    out.negative = decimal.IsNegative();
    // Seconds keep nine places for the nanosecond fraction, while other fields have nowhere to put
    // one: 1.9 days becomes 1 day with FractionDropped.
    bool dropped = decimal.TruncateToScale(type == SQL_INTERVAL_SECOND ? 9 : 0);
    unsigned __int128 scaled;
    if (!decimal.ToUnscaled(type == SQL_INTERVAL_SECOND ? 9 : 0, scaled)) {
        return NumberFit::OutOfRange;
    }
    // Undoes the scaling by 10^9: 5.25 seconds is 5250000000, so whole is 5 and the remainder
    // 250000000 becomes the fraction below.
    unsigned __int128 whole = type == SQL_INTERVAL_SECOND ? scaled / 1000000000u : scaled;
    if (whole > 0xFFFFFFFFu || DigitCount(whole) > static_cast<unsigned>(leadingPrecision)) {
        return NumberFit::OutOfRange;
    }
    std::uint32_t field = static_cast<std::uint32_t>(whole);
    switch (type) {
    case SQL_INTERVAL_YEAR:
        out.year = field;
        break;
    case SQL_INTERVAL_MONTH:
        out.month = field;
        break;
    case SQL_INTERVAL_DAY:
        out.day = field;
        break;
    case SQL_INTERVAL_HOUR:
        out.hour = field;
        break;
    case SQL_INTERVAL_MINUTE:
        out.minute = field;
        break;
    default:
        out.second = field;
        out.fraction = static_cast<std::uint32_t>(scaled % 1000000000u);
        break;
    }
    return dropped ? NumberFit::FractionDropped : NumberFit::Exact;
}

std::size_t FormatNumber(const NumberValue& value, char* out, std::size_t capacity, std::size_t& minimumLength)
{
    std::size_t length;
    switch (value.kind) {
    case NumberValue::Kind::Integer: {
        Decimal decimal = Decimal::FromUnscaled(Magnitude(value.integer), 0, value.integer < 0);
        // Gives 0 when the text does not fit; the searches below then cover no characters and
        // minimumLength is 0 too.
        length = decimal.Format(out, capacity);
        break;
    }
    case NumberValue::Kind::Real:
        length = value.isSinglePrecision
                     ? NumberConverter::ConvertDouble32ToCharArray(static_cast<float>(value.real), out, capacity)
                     : NumberConverter::ConvertDouble64ToCharArray(value.real, out, capacity);
        break;
    default:
        length = value.exact.Format(out, capacity, value.minFraction);
        break;
    }
    // Only digits after a point may be cut; an exponent keeps the whole text.
    const char* point = static_cast<const char*>(std::memchr(out, '.', length));
    bool hasExponent = std::memchr(out, 'e', length) != nullptr || std::memchr(out, 'E', length) != nullptr;
    // "12.50" may be cut down to 2 characters, but cutting "1.5e20" would lose the exponent and
    // change the magnitude, so its minimum is the full length.
    minimumLength = point && !hasExponent ? static_cast<std::size_t>(point - out) : length;
    return length;
}

}  // namespace Kit
