/*
 * Moves binary values between an SqlData buffer and the plain structures the conversions work on.
 * The metadata's category or SQL type alone decides which structure the untyped buffer is cast to,
 * so metadata and buffer must agree. Numbers pass through NumberValue and exact numerics through
 * Decimal, while interval fractions are rescaled between the declared precision and nanoseconds.
 * Readers do not look at the null flag, so a caller tests for null first; writers clear it.
 */
#include "Conversion/SqlValueAccess.h"

#include "TDWDate.h"
#include "TDWExactNumericType.h"
#include "TDWInterval.h"
#include "TDWTime.h"
#include "TDWTimestamp.h"

#include <algorithm>
#include <string>

namespace Kit {

namespace {

// Clamps the declared precision to 0..9, which keeps the exponent 9 - precision in WriteInterval
// within what Pow10 can return.
int FractionPrecision(const SqlData& data)
{
    int precision = data.GetMetadata()->GetPrecision();
    return precision < 0 ? 0 : (precision > 9 ? 9 : precision);
}

// An exponent of zero or less gives 1. The largest usable exponent is 9, since 10^10 no longer
// fits in 32 bits.
std::uint32_t Pow10(int exponent)
{
    std::uint32_t result = 1;
    while (exponent-- > 0) {
        result *= 10;
    }
    return result;
}

// The 128-bit result holds the full range of both signed and unsigned 64-bit values, so one return
// type serves them all. Signedness comes from the metadata because the SQL type code does not
// carry it: the byte 0xFF reads as 255 when unsigned and as -1 when signed.
__int128 ReadInteger(const void* buffer, const SqlTypeMetadata& metadata)
{
    bool isUnsigned = metadata.IsUnsigned();
    switch (metadata.GetSqlType()) {
    case SQL_TINYINT:
        return isUnsigned ? static_cast<__int128>(*static_cast<const std::uint8_t*>(buffer))
                          : static_cast<__int128>(*static_cast<const std::int8_t*>(buffer));
    case SQL_SMALLINT:
        return isUnsigned ? static_cast<__int128>(*static_cast<const std::uint16_t*>(buffer))
                          : static_cast<__int128>(*static_cast<const std::int16_t*>(buffer));
    case SQL_INTEGER:
        return isUnsigned ? static_cast<__int128>(*static_cast<const std::uint32_t*>(buffer))
                          : static_cast<__int128>(*static_cast<const std::int32_t*>(buffer));
    // A type not listed above is read as eight bytes, so only 64-bit integers may reach this
    // branch.
    default:
        return isUnsigned ? static_cast<__int128>(*static_cast<const std::uint64_t*>(buffer))
                          : static_cast<__int128>(*static_cast<const std::int64_t*>(buffer));
    }
}

// Has to pick the same width and signedness as ReadInteger. The type of the reference tells
// ToInteger what the target is, and its verdict is passed back unchanged.
NumberFit WriteInteger(const NumberValue& value, void* buffer, const SqlTypeMetadata& metadata)
{
    bool isUnsigned = metadata.IsUnsigned();
    switch (metadata.GetSqlType()) {
    case SQL_TINYINT:
        return isUnsigned ? ToInteger(value, *static_cast<std::uint8_t*>(buffer))
                          : ToInteger(value, *static_cast<std::int8_t*>(buffer));
    case SQL_SMALLINT:
        return isUnsigned ? ToInteger(value, *static_cast<std::uint16_t*>(buffer))
                          : ToInteger(value, *static_cast<std::int16_t*>(buffer));
    case SQL_INTEGER:
        return isUnsigned ? ToInteger(value, *static_cast<std::uint32_t*>(buffer))
                          : ToInteger(value, *static_cast<std::int32_t*>(buffer));
    default:
        return isUnsigned ? ToInteger(value, *static_cast<std::uint64_t*>(buffer))
                          : ToInteger(value, *static_cast<std::int64_t*>(buffer));
    }
}

// The one field of a single-field interval other than SECOND.
std::uint32_t& SingleField(IntervalParts& parts)
{
    // Returning a reference lets ReadInterval store through the same mapping that WriteInterval
    // reads through. The choice depends on parts.type, which must be set before the call.
    switch (parts.type) {
    case SQL_INTERVAL_YEAR:
        return parts.year;
    case SQL_INTERVAL_MONTH:
        return parts.month;
    case SQL_INTERVAL_DAY:
        return parts.day;
    case SQL_INTERVAL_HOUR:
        return parts.hour;
    default:
        return parts.minute;
    }
}

}  // namespace

// Fills only the fields the SQL type has: a date leaves the time fields, and a time the date
// fields, as DateTimeParts initializes them. A category other than Date and Time is read as a
// timestamp.
DateTimeParts ReadDateTime(SqlData& data)
{
    DateTimeParts parts;
    switch (data.GetMetadata()->GetCategory()) {
    case TypeCategory::Date: {
        const auto& value = *static_cast<const TDWDate*>(data.GetBuffer());
        parts.year = value.Year;
        parts.month = value.Month;
        parts.day = value.Day;
        break;
    }
    case TypeCategory::Time: {
        const auto& value = *static_cast<const TDWTime*>(data.GetBuffer());
        parts.hour = value.Hour;
        parts.minute = value.Minute;
        parts.second = value.Second;
        parts.fraction = value.Fraction;
        break;
    }
    default: {
        const auto& value = *static_cast<const TDWTimestamp*>(data.GetBuffer());
        // The list is positional, so it depends on the order in which DateTimeParts declares its
        // fields.
        parts = {value.Year, value.Month, value.Day, value.Hour, value.Minute, value.Second, value.Fraction};
        break;
    }
    }
    return parts;
}

// Ranges are not checked here: the casts keep just the low 16 bits, so a month of 65537 would be
// stored as 1. The parts must be valid beforehand. Fields the target type lacks are dropped
// without notice, and the fraction is stored as given, with no scaling to the declared precision.
void WriteDateTime(const DateTimeParts& parts, SqlData& data)
{
    auto year = static_cast<std::int16_t>(parts.year);
    auto month = static_cast<std::uint16_t>(parts.month);
    auto day = static_cast<std::uint16_t>(parts.day);
    auto hour = static_cast<std::uint16_t>(parts.hour);
    auto minute = static_cast<std::uint16_t>(parts.minute);
    auto second = static_cast<std::uint16_t>(parts.second);
    switch (data.GetMetadata()->GetCategory()) {
    case TypeCategory::Date:
        *static_cast<TDWDate*>(data.GetBuffer()) = TDWDate{year, month, day};
        break;
    case TypeCategory::Time:
        *static_cast<TDWTime*>(data.GetBuffer()) = TDWTime{hour, minute, second, parts.fraction};
        break;
    default:
        *static_cast<TDWTimestamp*>(data.GetBuffer()) =
            TDWTimestamp{year, month, day, hour, minute, second, parts.fraction};
        break;
    }
    data.SetNull(false);
}

// Copies the fields of the interval structure that matches the SQL type, and leaves the fraction
// in its stored unit until the shared scaling step at the end.
IntervalParts ReadInterval(SqlData& data)
{
    IntervalParts parts;
    // Set before the switch because SingleField chooses its field by this type.
    parts.type = data.GetMetadata()->GetSqlType();
    // Stays 0 for intervals without a seconds field, so the scaling step after the switch can run
    // for every type.
    std::uint32_t fraction = 0;
    const void* buffer = data.GetBuffer();
    switch (parts.type) {
    case SQL_INTERVAL_YEAR:
    case SQL_INTERVAL_MONTH:
    case SQL_INTERVAL_DAY:
    case SQL_INTERVAL_HOUR:
    case SQL_INTERVAL_MINUTE: {
        const auto& value = *static_cast<const TDWSingleFieldInterval*>(buffer);
        SingleField(parts) = value.Value;
        parts.negative = value.IsNegative;
        break;
    }
    case SQL_INTERVAL_SECOND: {
        const auto& value = *static_cast<const TDWSecondInterval*>(buffer);
        parts.second = value.Second;
        fraction = value.Fraction;
        parts.negative = value.IsNegative;
        break;
    }
    case SQL_INTERVAL_YEAR_TO_MONTH: {
        const auto& value = *static_cast<const TDWYearMonthInterval*>(buffer);
        parts.year = value.Year;
        parts.month = value.Month;
        parts.negative = value.IsNegative;
        break;
    }
    case SQL_INTERVAL_DAY_TO_HOUR: {
        const auto& value = *static_cast<const TDWDayHourInterval*>(buffer);
        parts.day = value.Day;
        parts.hour = value.Hour;
        parts.negative = value.IsNegative;
        break;
    }
    case SQL_INTERVAL_DAY_TO_MINUTE: {
        const auto& value = *static_cast<const TDWDayMinuteInterval*>(buffer);
        parts.day = value.Day;
        parts.hour = value.Hour;
        parts.minute = value.Minute;
        parts.negative = value.IsNegative;
        break;
    }
    case SQL_INTERVAL_DAY_TO_SECOND: {
        const auto& value = *static_cast<const TDWDaySecondInterval*>(buffer);
        parts.day = value.Day;
        parts.hour = value.Hour;
        parts.minute = value.Minute;
        parts.second = value.Second;
        fraction = value.Fraction;
        parts.negative = value.IsNegative;
        break;
    }
    case SQL_INTERVAL_HOUR_TO_MINUTE: {
        const auto& value = *static_cast<const TDWHourMinuteInterval*>(buffer);
        parts.hour = value.Hour;
        parts.minute = value.Minute;
        parts.negative = value.IsNegative;
        break;
    }
    case SQL_INTERVAL_HOUR_TO_SECOND: {
        const auto& value = *static_cast<const TDWHourSecondInterval*>(buffer);
        parts.hour = value.Hour;
        parts.minute = value.Minute;
        parts.second = value.Second;
        fraction = value.Fraction;
        parts.negative = value.IsNegative;
        break;
    }
    // Minute to second lands here, as would a type code not listed above, so callers must pass
    // interval types only.
    default: {
        const auto& value = *static_cast<const TDWMinuteSecondInterval*>(buffer);
        parts.minute = value.Minute;
        parts.second = value.Second;
        fraction = value.Fraction;
        parts.negative = value.IsNegative;
        break;
    }
    }
    // The stored fraction counts units of the declared precision: at precision 3, a stored 120
    // means 120 milliseconds, or 120,000,000 nanoseconds. WriteInterval does the reverse division.
    parts.fraction = FractionNanoseconds(fraction, FractionPrecision(data), parts.fractionCut);
    return parts;
}

// The target's SQL type selects the structure, and fields that structure lacks are ignored. The
// parts must therefore already be expressed in the target's fields; nothing is carried from one
// field to another here.
void WriteInterval(const IntervalParts& parts, SqlData& data)
{
    // Integer division drops digits beyond the declared precision: at precision 3, 123,456,789 /
    // 10^6 gives 123, and at precision 0 a fraction below one second gives 0. The loss is not
    // reported here, so a caller that must signal it has to compare beforehand.
    std::uint32_t fraction = parts.fraction / Pow10(9 - FractionPrecision(data));
    void* buffer = data.GetBuffer();
    bool negative = parts.negative;
    switch (data.GetMetadata()->GetSqlType()) {
    case SQL_INTERVAL_YEAR:
    case SQL_INTERVAL_MONTH:
    case SQL_INTERVAL_DAY:
    case SQL_INTERVAL_HOUR:
    case SQL_INTERVAL_MINUTE: {
        // SingleField needs a modifiable argument, hence the copy. It selects by parts.type while
        // this switch goes by the target's type, so the two must be equal: parts typed as DAY
        // written to an HOUR target would store the day count.
        IntervalParts copy = parts;
        *static_cast<TDWSingleFieldInterval*>(buffer) = TDWSingleFieldInterval{SingleField(copy), negative};
        break;
    }
    case SQL_INTERVAL_SECOND:
        *static_cast<TDWSecondInterval*>(buffer) = TDWSecondInterval{parts.second, fraction, negative};
        break;
    case SQL_INTERVAL_YEAR_TO_MONTH:
        *static_cast<TDWYearMonthInterval*>(buffer) = TDWYearMonthInterval{parts.year, parts.month, negative};
        break;
    case SQL_INTERVAL_DAY_TO_HOUR:
        *static_cast<TDWDayHourInterval*>(buffer) = TDWDayHourInterval{parts.day, parts.hour, negative};
        break;
    case SQL_INTERVAL_DAY_TO_MINUTE:
        *static_cast<TDWDayMinuteInterval*>(buffer) =
            TDWDayMinuteInterval{parts.day, parts.hour, parts.minute, negative};
        break;
    case SQL_INTERVAL_DAY_TO_SECOND:
        *static_cast<TDWDaySecondInterval*>(buffer) =
            TDWDaySecondInterval{parts.day, parts.hour, parts.minute, parts.second, fraction, negative};
        break;
    case SQL_INTERVAL_HOUR_TO_MINUTE:
        *static_cast<TDWHourMinuteInterval*>(buffer) = TDWHourMinuteInterval{parts.hour, parts.minute, negative};
        break;
    case SQL_INTERVAL_HOUR_TO_SECOND:
        *static_cast<TDWHourSecondInterval*>(buffer) =
            TDWHourSecondInterval{parts.hour, parts.minute, parts.second, fraction, negative};
        break;
    default:
        *static_cast<TDWMinuteSecondInterval*>(buffer) =
            TDWMinuteSecondInterval{parts.minute, parts.second, fraction, negative};
        break;
    }
    data.SetNull(false);
}

// Only character data can fail, when its text does not parse; the other categories return true.
bool ReadSqlNumber(SqlData& data, NumberValue& value)
{
    const SqlTypeMetadata& metadata = *data.GetMetadata();
    const void* buffer = data.GetBuffer();
    switch (metadata.GetCategory()) {
    // Wide SQL text is parsed from the same char form as narrow text, so no UTF-16 or UTF-32
    // decoding takes place.
    case TypeCategory::Character:
    case TypeCategory::WideCharacter:
        return ParseNumber(static_cast<const char*>(buffer), data.GetLength(), value);
    case TypeCategory::Bit:
        value = NumberValue::FromInteger(*static_cast<const std::uint8_t*>(buffer));
        return true;
    case TypeCategory::Integer:
        value = NumberValue::FromInteger(ReadInteger(buffer, metadata));
        return true;
    // Only SQL_REAL has a float in its buffer; the other approximate types hold a double. The flag
    // passed to FromReal records which of the two the value came from.
    case TypeCategory::ApproximateNumeric:
        value = metadata.GetSqlType() == SQL_REAL
                    ? NumberValue::FromReal(*static_cast<const float*>(buffer), true)
                    : NumberValue::FromReal(*static_cast<const double*>(buffer), false);
        return true;
    // The scale handed over is the one stored with the value itself, not the one declared in the
    // metadata.
    case TypeCategory::ExactNumeric:
        value = NumberValue::FromExact(ReadExactNumeric(data),
                                       static_cast<int>(static_cast<const TDWExactNumericType*>(buffer)->GetScale()));
        return true;
    // Whatever is left is read as an interval, so dates, times and binary values must not be
    // passed in.
    default:
        value = NumberFromInterval(ReadInterval(data));
        return true;
    }
}

// The result tells whether the number fitted, and callers must go by it.
NumberFit WriteSqlNumber(const NumberValue& value, SqlData& data)
{
    const SqlTypeMetadata& metadata = *data.GetMetadata();
    void* buffer = data.GetBuffer();
    // Cleared before the fit is known, so the value counts as non-null even when the result is
    // OutOfRange.
    data.SetNull(false);
    switch (metadata.GetCategory()) {
    case TypeCategory::Bit:
        return ToBit(value, *static_cast<std::uint8_t*>(buffer));
    case TypeCategory::Integer:
        return WriteInteger(value, buffer, metadata);
    case TypeCategory::ApproximateNumeric:
        return metadata.GetSqlType() == SQL_REAL ? ToFloating(value, *static_cast<float*>(buffer))
                                                 : ToFloating(value, *static_cast<double*>(buffer));
    default: {
        Decimal decimal;
        NumberFit fit = ToDecimal(value, decimal);
        // The declared scale keeps its zeros: a NUMERIC(5,3) holds -12.340, not -12.34.
        const int scale = metadata.GetScale() > 0 ? metadata.GetScale() : 0;
        // Whole digits beyond the declared precision would be lost.
        const bool tooWide = metadata.GetPrecision() > 0 && decimal.WholeDigits() > metadata.GetPrecision() - scale;
        // The order of the tests matters: WriteExactNumeric runs only after the range and width
        // tests pass, so a rejected number never reaches the buffer. For NUMERIC(5,3) there is
        // room for 5 - 3 = 2 whole digits: 123.4 has three and is OutOfRange, while 12.34 is
        // stored as 12.340. A precision of zero or less turns the width test off. A fit other than
        // OutOfRange, as ToDecimal reported it, is returned once the value is stored.
        return fit == NumberFit::OutOfRange || tooWide || !WriteExactNumeric(decimal, data, scale) ? NumberFit::OutOfRange
                                                                                                    : fit;
    }
    }
}

// Takes one of two routes: a wide value goes through its text form, any other is built directly
// from magnitude, scale and sign. A magnitude of 12340 with scale 3 and the negative flag is
// -12.340.
Decimal ReadExactNumeric(SqlData& data)
{
    const auto& value = *static_cast<const TDWExactNumericType*>(data.GetBuffer());
    if (value.IsWide()) {
        // Beyond what the decimal keeps, further digits only mark it inexact.
        const std::string text = value.ToString();
        Decimal decimal;
        decimal.Parse(text.c_str(), text.size());
        return decimal;
    }
    return Decimal::FromUnscaled(value.GetUnscaledMagnitude(), static_cast<int>(value.GetScale()),
                                 value.IsNegative());
}

// Formats the decimal as text and lets the target parse it, so the target's own Set decides
// whether the digits can be held.
bool WriteExactNumeric(const Decimal& value, SqlData& data, int minFraction)
{
    // A wide declared scale or a large double needs more room than the usual digits.
    char local[Decimal::MAX_DIGITS + 8];
    // Digits on both sides of the point, plus four characters of room for what is not a digit,
    // such as the sign and the point. 12.34 with minFraction 3 needs 2 + 3 + 4 = 9 and stays in
    // the local array.
    const std::size_t needed =
        static_cast<std::size_t>(value.WholeDigits() + std::max(value.FractionDigits(), minFraction)) + 4;
    std::string wide;
    char* text = local;
    // The string is declared outside this block because text points into it until Set has run.
    if (needed > sizeof(local)) {
        wide.resize(needed);
        text = wide.data();
    }
    // The size passed is that of the buffer in use: needed exceeds the local array exactly when
    // the string was allocated.
    std::size_t length = value.Format(text, std::max(needed, sizeof(local)), minFraction);
    auto& target = *static_cast<TDWExactNumericType*>(data.GetBuffer());
    // A length of 0 counts as a failed Format, and Set is then not called. On failure this
    // function leaves the null flag as it found it.
    if (length == 0 || !target.Set(text, length, false)) {
        return false;
    }
    data.SetNull(false);
    return true;
}

}  // namespace Kit
