/*
 * Chooses and runs the conversion of one fetched SQL value into the C buffer of an ODBC
 * application. CreateSqlToCConverter branches on the SQL category, then one of the From functions
 * branches on the C target and gives a null pointer for a pair it does not support. The chosen
 * object is used through Convert, which settles SQL NULL and hands other values to ConvertValue;
 * that reads the source, fits it to the target and writes it. A null ConversionResultPtr means
 * success with nothing to report. The converters keep no state from one value to the next.
 */
#include "Conversion/SqlToCConverters.h"

#include "Conversion/DateTimeParts.h"
#include "Conversion/GuidText.h"
#include "Conversion/IntervalParts.h"
#include "Conversion/NumberValue.h"
#include "Conversion/SqlValueAccess.h"
#include "Conversion/TextOutput.h"
#include "TDWDate.h"
#include "TDWTime.h"
#include "TDWTimestamp.h"

#include <cstddef>
#include <cstring>
#include <ctime>
#include <limits>

namespace Kit {

namespace {

// The characters are viewed in place, so the pointer lives no longer than the buffer of data.
// Callers pass GetLength along with it and do not rely on a terminator.
const char* TextOf(SqlData& data)
{
    return static_cast<const char*>(data.GetBuffer());
}

bool IsTextCategory(TypeCategory category)
{
    return category == TypeCategory::Character || category == TypeCategory::WideCharacter;
}

// Bit counts as a number here, so text bound to SQL_C_BIT is parsed as a numeric literal like text
// bound to an integer type.
bool IsNumberCategory(TypeCategory category)
{
    return category == TypeCategory::Bit || category == TypeCategory::Integer ||
           category == TypeCategory::ExactNumeric || category == TypeCategory::ApproximateNumeric;
}

// Stores a fixed-size C value, or only its length when there is no buffer.
template <typename T>
void StoreFixed(const T& value, SqlCData& out)
{
    out.SetConvertedLength(sizeof(T));
    if (out.HasValidBuffer()) {
        // memcpy makes no demand on the alignment of the application's buffer, which an assignment
        // through a T pointer would do.
        std::memcpy(out.GetBuffer(), &value, sizeof(T));
    }
}

// Exact lands in the default branch and gives null, meaning no diagnostic. FractionDropped goes
// with a value that was stored, while the stores write nothing for OutOfRange.
ConversionResultPtr ResultOf(NumberFit fit)
{
    switch (fit) {
    case NumberFit::FractionDropped:
        return ConversionResult::FractionalTruncation();
    case NumberFit::OutOfRange:
        return ConversionResult::NumericOutOfRange();
    default:
        return nullptr;
    }
}

// The exponent must not exceed 9: 1000000000 fits in 32 bits and the next power does not. Zero or
// a negative exponent gives 1.
std::uint32_t Pow10(int exponent)
{
    std::uint32_t result = 1;
    while (exponent-- > 0) {
        result *= 10;
    }
    return result;
}

// Keeps 9 - digits within 0 to 9, the range Pow10 can take: -1 becomes 0 and 12 becomes 9. Nine is
// the number of digits in a nanosecond fraction.
int ClampFractionDigits(int digits)
{
    return digits < 0 ? 0 : (digits > 9 ? 9 : digits);
}

// Every converter sets the C null flag for an SQL NULL and stops.
class NullAwareConverter : public ISqlToCConverter {
public:
    // Final, so that no converter can get round the NULL test. SetNull is called for values that
    // are not NULL as well, and a NULL ends in success with no value written.
    ConversionResultPtr Convert(SqlData& source, SqlCData& target) final
    {
        target.SetNull(source.IsNull());
        return source.IsNull() ? nullptr : ConvertValue(source, target);
    }

protected:
    // Runs only for a source that is not NULL, which is why the overrides read the source buffer
    // without testing for it.
    virtual ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) = 0;
};

class TextToCTextConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        // The minimum of 0 says that plain text may be cut anywhere; numbers, dates and intervals
        // pass a real minimum instead.
        return WriteText(TextOf(source), source.GetLength(), 0, target);
    }
};

// Serves text sources as well as binary ones: FromText and FromBinary both pick it, and the bytes
// are handed on as they are stored.
class BytesToCBinaryConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        return WriteBytes(source.GetBuffer(), source.GetLength(), target);
    }
};

class BinaryToCTextConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        return WriteHex(static_cast<const unsigned char*>(source.GetBuffer()), source.GetLength(), target);
    }
};

template <typename T>
void PutField(unsigned char* bytes, std::size_t offset, T value)
{
    // The size comes from the type of the argument, so the caller must pass the structure's own
    // field; a value of another width would spill over its neighbour or leave part of the field
    // zero.
    std::memcpy(bytes + offset, &value, sizeof value);
}

// The value's binary form. The values that come here have no padding, but for a time.
class FixedToCBinaryConverter : public NullAwareConverter {
    // Stops the build when a change to either structure alters its size, because the source bytes
    // go out whole and any padding would go with them.
    static_assert(sizeof(TDWDate) == 6 && sizeof(TDWTimestamp) == 16, "date and timestamp have no padding");

    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        return WriteFixedBytes(source.GetBuffer(), source.GetLength(), target);
    }
};

// A time's structure has two bytes of padding that no field assignment writes: it is rebuilt
// field by field on zeroed bytes, so that every byte given to the application is defined.
class TimeToCBinaryConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        const TDWTime& time = *static_cast<const TDWTime*>(source.GetBuffer());
        // As long as the whole structure, padding included, so the application gets the same
        // length and field offsets as TDWTime has in memory.
        unsigned char bytes[sizeof(TDWTime)] = {};
        PutField(bytes, offsetof(TDWTime, Hour), time.Hour);
        PutField(bytes, offsetof(TDWTime, Minute), time.Minute);
        PutField(bytes, offsetof(TDWTime, Second), time.Second);
        PutField(bytes, offsetof(TDWTime, Fraction), time.Fraction);
        return WriteFixedBytes(bytes, sizeof bytes, target);
    }
};

class NumberToCTextConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        NumberValue value;
        // Only FromNumber makes this converter, so the source is a number here and not a text
        // literal that might fail to parse.
        ReadSqlNumber(source, value);
        char text[400];
        std::size_t minimumLength;
        std::size_t length = FormatNumber(value, text, sizeof(text), minimumLength);
        // A short buffer may cost digits of the fraction but not whole digits: 123.45 cut to 12
        // would read as a different number.
        return WriteText(text, length, minimumLength, target);
    }
};

// Integer SQL value into a C integer: the common fetch, kept free of the
// general number path.
template <typename S, typename T>
class IntegerToCIntegerConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        S value;
        // Reads exactly sizeof(S) bytes, so S has to match the width and signedness of the stored
        // value. IntegerToCInteger sees to that from the SQL type.
        std::memcpy(&value, source.GetBuffer(), sizeof(S));
        // Both sides are widened to 128 bits so that they compare by value whatever their
        // signedness. An int64_t of -1 compared directly with the uint64_t maximum would turn into
        // that maximum and pass; widened, it is below 0 and is refused. Likewise 200 exceeds the
        // int8_t maximum of 127. On failure neither the value nor its length is written.
        if (static_cast<__int128>(value) < static_cast<__int128>(std::numeric_limits<T>::min()) ||
            static_cast<__int128>(value) > static_cast<__int128>(std::numeric_limits<T>::max())) {
            return ConversionResult::NumericOutOfRange();
        }
        StoreFixed(static_cast<T>(value), target);
        return nullptr;
    }
};

// A double-precision SQL value into a C double, the common fetch: a copy, with nothing that
// could fall out of range.
class DoubleToCDoubleConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        double value;
        // Infinities and NaN go through unchanged, since no comparison or arithmetic touches the
        // value.
        std::memcpy(&value, source.GetBuffer(), sizeof value);
        StoreFixed(value, target);
        return nullptr;
    }
};

// Any number (or a numeric literal in text) into a fixed-size numeric C type;
// Store describes the target.
template <typename Store>
class NumberToCConverter : public NullAwareConverter {
public:
    explicit NumberToCConverter(Store store) : m_store(store) {}

private:
    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        NumberValue value;
        // Fails for text that is not a numeric literal. Whether a readable number fits the target
        // is a separate question, answered by the store with its own result.
        if (!ReadSqlNumber(source, value)) {
            return ConversionResult::InvalidCharacterValue();
        }
        return m_store.Write(value, target);
    }

    // The store types in use have no fields, so one converter can serve value after value without
    // carrying anything over.
    Store m_store;
};

// A lost fraction still delivers the value: 12.7 into an int8_t stores 12 and reports the
// truncation. 300 is out of range, and then the buffer and its length stay as they were.
template <typename T>
struct IntegerStore {
    ConversionResultPtr Write(const NumberValue& value, SqlCData& target) const
    {
        T result{};
        NumberFit fit = ToInteger(value, result);
        if (fit != NumberFit::OutOfRange) {
            StoreFixed(result, target);
        }
        return ResultOf(fit);
    }
};

struct BitStore {
    ConversionResultPtr Write(const NumberValue& value, SqlCData& target) const
    {
        std::uint8_t result = 0;
        NumberFit fit = ToBit(value, result);
        if (fit != NumberFit::OutOfRange) {
            StoreFixed(result, target);
        }
        return ResultOf(fit);
    }
};

template <typename T>
struct FloatingStore {
    ConversionResultPtr Write(const NumberValue& value, SqlCData& target) const
    {
        T result{};
        NumberFit fit = ToFloating(value, result);
        if (fit != NumberFit::OutOfRange) {
            StoreFixed(result, target);
        }
        return ResultOf(fit);
    }
};

struct NumericStore {
    ConversionResultPtr Write(const NumberValue& value, SqlCData& target) const
    {
        // Precision and scale come from the target's metadata, not from the SQL column, so the
        // binding decides the rounding. With scale 2 the exact value 1.005 becomes 1.01.
        const SqlCTypeMetadata& metadata = *target.GetMetadata();
        SQL_NUMERIC_STRUCT result{};
        NumberFit fit = ToNumericStruct(value, metadata.GetPrecision(), metadata.GetScale(), result);
        if (fit != NumberFit::OutOfRange) {
            StoreFixed(result, target);
        }
        return ResultOf(fit);
    }
};

SQL_INTERVAL_STRUCT ToIntervalStruct(const IntervalParts& parts, int secondsPrecision)
{
    // Zeroed whole: the padding after the sign and the union's bytes past a year-month value
    // reach the application too.
    SQL_INTERVAL_STRUCT result;
    std::memset(&result, 0, sizeof result);
    // ODBC numbers the concise interval types 100 above the codes of SQLINTERVAL:
    // SQL_INTERVAL_DAY_TO_SECOND is 110 and SQL_IS_DAY_TO_SECOND is 10.
    result.interval_type = static_cast<SQLINTERVAL>(parts.type - 100);
    // The sign stands apart from the fields, which are unsigned; SQL_TRUE marks a negative
    // interval.
    result.interval_sign = parts.negative ? SQL_TRUE : SQL_FALSE;
    // The two structures share a union, so only the member that belongs to the interval's category
    // may be filled.
    if (CategoryOfSqlType(parts.type) == TypeCategory::YearMonthInterval) {
        result.intval.year_month.year = parts.year;
        result.intval.year_month.month = parts.month;
    } else {
        result.intval.day_second.day = parts.day;
        result.intval.day_second.hour = parts.hour;
        result.intval.day_second.minute = parts.minute;
        result.intval.day_second.second = parts.second;
        // Turns nanoseconds into units of the target's seconds precision. With precision 3,
        // 123456789 is divided by 10^6 and gives 123; with 9 the divisor is 1, and with 0 it is
        // 10^9, which leaves 0. The division drops digits silently: callers learn of the loss from
        // the status of ConvertInterval, which is given the same precision.
        result.intval.day_second.fraction = parts.fraction / Pow10(9 - ClampFractionDigits(secondsPrecision));
    }
    return result;
}

// A number into a single-field C interval.
struct SingleFieldIntervalStore {
    ConversionResultPtr Write(const NumberValue& value, SqlCData& target) const
    {
        const SqlCTypeMetadata& metadata = *target.GetMetadata();
        IntervalParts parts;
        NumberFit fit = ToSingleFieldInterval(value, metadata.GetCType(), metadata.GetIntervalPrecision(), parts);
        // Does not go through ResultOf, which would report a numeric overflow; for an interval
        // target the diagnostic is a field overflow.
        if (fit == NumberFit::OutOfRange) {
            return ConversionResult::IntervalFieldOverflow();
        }
        // The fraction the C type cannot hold is dropped like any other fraction.
        IntervalParts fitted;
        // Converts the interval to its own type, so that only the seconds precision can change it.
        // For 1.5 into a SECOND interval with precision 0, the first step keeps 500000000
        // nanoseconds and this one drops them. The leading field was already fitted to the same
        // leading precision above, so only a lost fraction is looked for below.
        IntervalStatus status = ConvertInterval(parts, parts.type, metadata.GetIntervalPrecision(),
                                                metadata.GetSecondsPrecision(), fitted);
        StoreFixed(ToIntervalStruct(fitted, metadata.GetSecondsPrecision()), target);
        bool truncated = fit == NumberFit::FractionDropped || status == IntervalStatus::TrailingFieldsTruncated;
        return truncated ? ConversionResult::FractionalTruncation() : nullptr;
    }
};

// Called for SQL values that are a date, a time or a timestamp, so the default stands for
// Timestamp. It never gives Invalid; only parsed text can be that.
DateTimeLiteral KindOfCategory(TypeCategory category)
{
    switch (category) {
    case TypeCategory::Date:
        return DateTimeLiteral::Date;
    case TypeCategory::Time:
        return DateTimeLiteral::Time;
    default:
        return DateTimeLiteral::Timestamp;
    }
}

// Replaces the date fields alone and leaves the time of day as it is. The date is the one in the
// local time zone, and localtime_r fills a caller's structure, so threads do not share a result.
// tm_year counts from 1900 and tm_mon from 0: 124 and 2 stand for March 2024.
void SetCurrentDate(DateTimeParts& parts)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    parts.year = local.tm_year + 1900;
    parts.month = static_cast<unsigned>(local.tm_mon + 1);
    parts.day = static_cast<unsigned>(local.tm_mday);
}

// Date, time or timestamp (or their literals in text) into the C structures.
class DateTimeToCConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        ParsedDateTime parsed;
        if (IsTextCategory(source.GetMetadata()->GetCategory())) {
            parsed = ParseDateTimeLiteral(TextOf(source), source.GetLength());
        } else {
            parsed.kind = KindOfCategory(source.GetMetadata()->GetCategory());
            parsed.parts = ReadDateTime(source);
        }
        if (parsed.kind == DateTimeLiteral::Invalid) {
            return ConversionResult::InvalidCharacterValue();
        }
        // A timestamp has both halves, so each flag excludes just the one kind that lacks it.
        bool hasDate = parsed.kind != DateTimeLiteral::Time;
        bool hasTime = parsed.kind != DateTimeLiteral::Date;
        // Only the halves that the kind really has are checked; a time on its own would otherwise
        // be judged by date fields it never had.
        if ((hasDate && !IsValidDate(parsed.parts)) || (hasTime && !IsValidTime(parsed.parts))) {
            return ConversionResult::InvalidDatetimeFormat();
        }
        // A time cannot give a date, nor a date a time, and these pairs are refused. They can
        // arise here from text, whose kind is known only once it is parsed; for typed sources
        // FromDateTime has already ruled them out.
        switch (target.GetMetadata()->GetCategory()) {
        case TypeCategory::Date:
            return hasDate ? StoreDate(parsed, target) : ConversionResult::InvalidCharacterValue();
        case TypeCategory::Time:
            return hasTime ? StoreTime(parsed, target) : ConversionResult::InvalidCharacterValue();
        default:
            return StoreTimestamp(parsed, target);
        }
    }

    static ConversionResultPtr StoreDate(const ParsedDateTime& parsed, SqlCData& target)
    {
        const DateTimeParts& p = parsed.parts;
        SQL_DATE_STRUCT date{static_cast<SQLSMALLINT>(p.year), static_cast<SQLUSMALLINT>(p.month),
                             static_cast<SQLUSMALLINT>(p.day)};
        StoreFixed(date, target);
        // Midnight counts as no loss: 2024-05-01 00:00:00 gives its date without a warning, while
        // one second later gives the same date with one.
        bool timeLost = parsed.kind == DateTimeLiteral::Timestamp &&
                        (p.hour != 0 || p.minute != 0 || p.second != 0 || p.fraction != 0);
        return timeLost ? ConversionResult::FractionalTruncation() : nullptr;
    }

    static ConversionResultPtr StoreTime(const ParsedDateTime& parsed, SqlCData& target)
    {
        const DateTimeParts& p = parsed.parts;
        SQL_TIME_STRUCT time{static_cast<SQLUSMALLINT>(p.hour), static_cast<SQLUSMALLINT>(p.minute),
                             static_cast<SQLUSMALLINT>(p.second)};
        StoreFixed(time, target);
        // SQL_TIME_STRUCT has no field for a fraction, so a nonzero one is lost. fractionTruncated
        // adds the digits cut during parsing, which p.fraction no longer shows. Leaving out the
        // date of a timestamp gives no warning.
        return p.fraction != 0 || parsed.fractionTruncated ? ConversionResult::FractionalTruncation() : nullptr;
    }

    static ConversionResultPtr StoreTimestamp(const ParsedDateTime& parsed, SqlCData& target)
    {
        DateTimeParts p = parsed.parts;
        // A bare time has no date of its own and gets today's. The parts are copied first because
        // parsed is const.
        if (parsed.kind == DateTimeLiteral::Time) {
            SetCurrentDate(p);
        }
        SQL_TIMESTAMP_STRUCT timestamp{static_cast<SQLSMALLINT>(p.year), static_cast<SQLUSMALLINT>(p.month),
                                       static_cast<SQLUSMALLINT>(p.day),  static_cast<SQLUSMALLINT>(p.hour),
                                       static_cast<SQLUSMALLINT>(p.minute), static_cast<SQLUSMALLINT>(p.second),
                                       p.fraction};
        StoreFixed(timestamp, target);
        return parsed.fractionTruncated ? ConversionResult::FractionalTruncation() : nullptr;
    }
};

class DateTimeToCTextConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        DateTimeParts parts = ReadDateTime(source);
        char text[64];
        switch (source.GetMetadata()->GetCategory()) {
        case TypeCategory::Date:
            // FormatDate fills text while the arguments are evaluated. Only the pointer to text is
            // passed beside it, so the order of evaluation does not matter: the characters are in
            // place before WriteDateText runs.
            return WriteDateText(parts, text, FormatDate(parts, text), DATE_LITERAL_LENGTH, target);
        case TypeCategory::Time:
            // A time carries no year and so no era, and can skip WriteDateText.
            return WriteText(text, FormatTime(parts, text), TIME_LITERAL_LENGTH, target);
        default:
            return WriteDateText(parts, text, FormatTimestamp(parts, text), TIMESTAMP_LITERAL_LENGTH, target);
        }
    }

    // A year BC ends with its era: no part of it may be cut.
    static ConversionResultPtr WriteDateText(const DateTimeParts& parts, const char* text, std::size_t length,
                                             std::size_t minimumLength, SqlCData& target)
    {
        // With only the era cut off, the rest would read as a date in the other era, so the whole
        // length becomes the minimum.
        return WriteText(text, length, parts.year < 0 ? length : minimumLength, target);
    }
};

// An interval (or an interval value in text) into an interval C structure.
class IntervalToCIntervalConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        const SqlCTypeMetadata& metadata = *target.GetMetadata();
        IntervalParts parts;
        if (IsTextCategory(source.GetMetadata()->GetCategory())) {
            // Text does not say which interval type it holds, so it is parsed as the type the
            // application asked for.
            IntervalStatus status = ParseInterval(TextOf(source), source.GetLength(), metadata.GetCType(), parts);
            if (status == IntervalStatus::Invalid) {
                return ConversionResult::InvalidCharacterValue();
            }
            if (status == IntervalStatus::LeadingFieldOverflow) {
                return ConversionResult::IntervalFieldOverflow();
            }
        } else {
            parts = ReadInterval(source);
        }
        IntervalParts fitted;
        // Runs for parsed text too, because the target's leading and seconds precision are applied
        // here. A leading field that is too large is therefore tested for twice, and in both cases
        // nothing is stored.
        IntervalStatus status = ConvertInterval(parts, metadata.GetCType(), metadata.GetIntervalPrecision(),
                                                metadata.GetSecondsPrecision(), fitted);
        if (status == IntervalStatus::LeadingFieldOverflow) {
            return ConversionResult::IntervalFieldOverflow();
        }
        StoreFixed(ToIntervalStruct(fitted, metadata.GetSecondsPrecision()), target);
        // A fraction can be lost in two places: while the source was read, kept in fractionCut, or
        // in the fitting to the target. Either one gives the warning, with the value already
        // stored.
        return status == IntervalStatus::TrailingFieldsTruncated || parts.fractionCut
                   ? ConversionResult::FractionalTruncation()
                   : nullptr;
    }
};

class IntervalToCTextConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        char text[64];
        std::size_t minimumLength;
        const IntervalParts parts = ReadInterval(source);
        std::size_t length = FormatInterval(parts, text, minimumLength);
        ConversionResultPtr result = WriteText(text, length, minimumLength, target);
        // A diagnostic from WriteText takes precedence; the cut fraction is reported only when
        // there is none. The explicit move is needed because a conditional expression does not
        // move a local by itself as a plain return would.
        return result == nullptr && parts.fractionCut ? ConversionResult::FractionalTruncation() : std::move(result);
    }
};

// A GUID's canonical text into SQLGUID.
class TextToCGuidConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlData& source, SqlCData& target) override
    {
        SQLGUID guid;
        // The structure is not initialized, so it must not be used unless the parse succeeds.
        if (!ParseGuid(TextOf(source), source.GetLength(), guid)) {
            return ConversionResult::InvalidCharacterValue();
        }
        StoreFixed(guid, target);
        return nullptr;
    }
};

// S is the stored type and the C type picks the other side. The default stands for SQL_C_UBIGINT
// and takes in anything not listed, so a further integer C type needs its own case, or eight bytes
// would be written to its buffer. The codes without a stated sign, such as SQL_C_LONG, are taken
// as signed.
template <typename S>
std::unique_ptr<ISqlToCConverter> IntegerFastPath(std::int16_t cType)
{
    switch (cType) {
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
        return std::make_unique<IntegerToCIntegerConverter<S, std::int8_t>>();
    case SQL_C_UTINYINT:
        return std::make_unique<IntegerToCIntegerConverter<S, std::uint8_t>>();
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
        return std::make_unique<IntegerToCIntegerConverter<S, std::int16_t>>();
    case SQL_C_USHORT:
        return std::make_unique<IntegerToCIntegerConverter<S, std::uint16_t>>();
    case SQL_C_SLONG:
    case SQL_C_LONG:
        return std::make_unique<IntegerToCIntegerConverter<S, std::int32_t>>();
    case SQL_C_ULONG:
        return std::make_unique<IntegerToCIntegerConverter<S, std::uint32_t>>();
    case SQL_C_SBIGINT:
        return std::make_unique<IntegerToCIntegerConverter<S, std::int64_t>>();
    default:
        return std::make_unique<IntegerToCIntegerConverter<S, std::uint64_t>>();
    }
}

// Signedness changes the value as well as the range: the byte 0xFF is 255 as uint8_t and -1 as
// int8_t. Integer types other than the three listed are read as 64 bits.
std::unique_ptr<ISqlToCConverter> IntegerToCInteger(const SqlTypeMetadata& sqlType, std::int16_t cType)
{
    bool isUnsigned = sqlType.IsUnsigned();
    switch (sqlType.GetSqlType()) {
    case SQL_TINYINT:
        return isUnsigned ? IntegerFastPath<std::uint8_t>(cType) : IntegerFastPath<std::int8_t>(cType);
    case SQL_SMALLINT:
        return isUnsigned ? IntegerFastPath<std::uint16_t>(cType) : IntegerFastPath<std::int16_t>(cType);
    case SQL_INTEGER:
        return isUnsigned ? IntegerFastPath<std::uint32_t>(cType) : IntegerFastPath<std::int32_t>(cType);
    default:
        return isUnsigned ? IntegerFastPath<std::uint64_t>(cType) : IntegerFastPath<std::int64_t>(cType);
    }
}

template <typename Store>
std::unique_ptr<ISqlToCConverter> NumberTo(Store store = Store())
{
    return std::make_unique<NumberToCConverter<Store>>(store);
}

// Any number (or numeric text) into a numeric C type.
std::unique_ptr<ISqlToCConverter> NumberToCNumber(std::int16_t cType)
{
    // Unlike IntegerFastPath, an unlisted type gives null here, so the pair is refused instead of
    // being treated as some default width.
    switch (cType) {
    case SQL_C_BIT:
        return NumberTo<BitStore>();
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
        return NumberTo<IntegerStore<std::int8_t>>();
    case SQL_C_UTINYINT:
        return NumberTo<IntegerStore<std::uint8_t>>();
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
        return NumberTo<IntegerStore<std::int16_t>>();
    case SQL_C_USHORT:
        return NumberTo<IntegerStore<std::uint16_t>>();
    case SQL_C_SLONG:
    case SQL_C_LONG:
        return NumberTo<IntegerStore<std::int32_t>>();
    case SQL_C_ULONG:
        return NumberTo<IntegerStore<std::uint32_t>>();
    case SQL_C_SBIGINT:
        return NumberTo<IntegerStore<std::int64_t>>();
    case SQL_C_UBIGINT:
        return NumberTo<IntegerStore<std::uint64_t>>();
    case SQL_C_FLOAT:
        return NumberTo<FloatingStore<float>>();
    case SQL_C_DOUBLE:
        return NumberTo<FloatingStore<double>>();
    case SQL_C_NUMERIC:
        return NumberTo<NumericStore>();
    default:
        return nullptr;
    }
}

// Leaves out the approximate types, so FromInterval refuses to put an interval into a float or a
// double.
bool IsExactCTarget(TypeCategory target)
{
    return target == TypeCategory::Bit || target == TypeCategory::Integer || target == TypeCategory::ExactNumeric;
}

// The C target alone decides. Whether the text fits it is found out per value, so text that is no
// number still gets a converter for an integer target and fails only when it is converted.
std::unique_ptr<ISqlToCConverter> FromText(const SqlCTypeMetadata& cType)
{
    TypeCategory target = cType.GetCategory();
    if (IsTextCategory(target)) {
        return std::make_unique<TextToCTextConverter>();
    }
    if (target == TypeCategory::Binary) {
        return std::make_unique<BytesToCBinaryConverter>();
    }
    if (IsNumberCategory(target)) {
        return NumberToCNumber(cType.GetCType());
    }
    if (target == TypeCategory::Date || target == TypeCategory::Time || target == TypeCategory::Timestamp) {
        return std::make_unique<DateTimeToCConverter>();
    }
    if (IsIntervalCategory(target)) {
        return std::make_unique<IntervalToCIntervalConverter>();
    }
    if (target == TypeCategory::Guid) {
        return std::make_unique<TextToCGuidConverter>();
    }
    return nullptr;
}

std::unique_ptr<ISqlToCConverter> FromBinary(const SqlCTypeMetadata& cType)
{
    if (IsTextCategory(cType.GetCategory())) {
        return std::make_unique<BinaryToCTextConverter>();
    }
    if (cType.IsBinaryType()) {
        return std::make_unique<BytesToCBinaryConverter>();
    }
    return nullptr;
}

std::unique_ptr<ISqlToCConverter> FromNumber(const SqlTypeMetadata& sqlType, const SqlCTypeMetadata& cType)
{
    TypeCategory source = sqlType.GetCategory();
    TypeCategory target = cType.GetCategory();
    if (IsTextCategory(target)) {
        return std::make_unique<NumberToCTextConverter>();
    }
    // An exact numeric falls through this test and, as Binary is not a number category or an
    // interval, ends with no converter.
    if (target == TypeCategory::Binary && source != TypeCategory::ExactNumeric) {
        return std::make_unique<FixedToCBinaryConverter>();
    }
    // This and the next test must come before the general number test, which accepts the same
    // pairs and would leave the fast paths unreached.
    if (source == TypeCategory::Integer && target == TypeCategory::Integer) {
        return IntegerToCInteger(sqlType, cType.GetCType());
    }
    // SQL_REAL is kept out because the converter copies sizeof(double) bytes from the source, and
    // a REAL is single precision. It takes the general path below.
    if (source == TypeCategory::ApproximateNumeric && sqlType.GetSqlType() != SQL_REAL &&
        cType.GetCType() == SQL_C_DOUBLE) {
        return std::make_unique<DoubleToCDoubleConverter>();
    }
    if (IsNumberCategory(target)) {
        return NumberToCNumber(cType.GetCType());
    }
    // A single number can fill only one field, so intervals of several fields are refused, as are
    // Bit and approximate sources.
    bool exactSource = source == TypeCategory::Integer || source == TypeCategory::ExactNumeric;
    if (exactSource && IsIntervalCategory(target) && IsSingleFieldInterval(cType.GetCType())) {
        return NumberTo<SingleFieldIntervalStore>();
    }
    return nullptr;
}

std::unique_ptr<ISqlToCConverter> FromDateTime(const SqlTypeMetadata& sqlType, const SqlCTypeMetadata& cType)
{
    TypeCategory source = sqlType.GetCategory();
    TypeCategory target = cType.GetCategory();
    if (IsTextCategory(target)) {
        return std::make_unique<DateTimeToCTextConverter>();
    }
    // Has to precede the general binary test, which would copy the structure together with its
    // padding.
    if (target == TypeCategory::Binary && source == TypeCategory::Time) {
        return std::make_unique<TimeToCBinaryConverter>();
    }
    if (target == TypeCategory::Binary) {
        return std::make_unique<FixedToCBinaryConverter>();
    }
    // Rules out date to time and time to date; a timestamp goes with all three kinds, as source or
    // as target.
    bool allowed = target == TypeCategory::Timestamp || target == source || source == TypeCategory::Timestamp;
    // Needed besides allowed, which is true for a timestamp source whatever the target is, a
    // number included.
    bool isDateTimeTarget =
        target == TypeCategory::Date || target == TypeCategory::Time || target == TypeCategory::Timestamp;
    return allowed && isDateTimeTarget ? std::make_unique<DateTimeToCConverter>() : nullptr;
}

std::unique_ptr<ISqlToCConverter> FromInterval(const SqlTypeMetadata& sqlType, const SqlCTypeMetadata& cType)
{
    TypeCategory target = cType.GetCategory();
    if (IsTextCategory(target)) {
        return std::make_unique<IntervalToCTextConverter>();
    }
    // Equal categories mean that year-month and day-second intervals do not mix, while the fields
    // within one category may differ.
    if (target == sqlType.GetCategory()) {
        return std::make_unique<IntervalToCIntervalConverter>();
    }
    if (IsSingleFieldInterval(sqlType.GetSqlType()) && IsExactCTarget(target)) {
        return NumberToCNumber(cType.GetCType());
    }
    return nullptr;
}

}  // namespace

// The caller owns the result and must test it for null before use. The choice rests on the two
// types alone, so one converter can serve many values of the same pair. Some converters read
// precision, scale or C type again from the target's metadata at each call, so the target given to
// Convert has to agree with the cType given here.
std::unique_ptr<ISqlToCConverter> CreateSqlToCConverter(const SqlTypeMetadata& sqlType,
                                                        const SqlCTypeMetadata& cType)
{
    switch (sqlType.GetCategory()) {
    case TypeCategory::Character:
    case TypeCategory::WideCharacter:
        return FromText(cType);
    case TypeCategory::Binary:
        return FromBinary(cType);
    case TypeCategory::Bit:
    case TypeCategory::Integer:
    case TypeCategory::ExactNumeric:
    case TypeCategory::ApproximateNumeric:
        return FromNumber(sqlType, cType);
    case TypeCategory::Date:
    case TypeCategory::Time:
    case TypeCategory::Timestamp:
        return FromDateTime(sqlType, cType);
    case TypeCategory::YearMonthInterval:
    case TypeCategory::DaySecondInterval:
        return FromInterval(sqlType, cType);
    default:
        return nullptr;
    }
}

}  // namespace Kit
