/*
 * Converts application parameter buffers into SQL values. CreateCToSqlConverter picks a converter
 * from the category of the C type, through FromText, FromNumber, FromDateTime or FromInterval
 * where the target matters in detail, and gives null for a pair it does not support. At execution
 * NullAwareConverter::Convert deals with NULL and passes other values to ConvertValue. That
 * usually reads the buffer into a neutral form (TextView, NumberValue, ParsedDateTime or
 * IntervalParts), checks it, and writes the target from there. A null ConversionResultPtr means
 * success without remark. Converters keep a scratch string between calls, so one converter must
 * not run two conversions at once.
 */
#include "Conversion/CToSqlConverters.h"

#include "Conversion/DateTimeParts.h"
#include "Conversion/GuidText.h"
#include "Conversion/IntervalParts.h"
#include "Conversion/NumberValue.h"
#include "Conversion/SqlValueAccess.h"
#include "Conversion/Utf.h"

#include <cstring>
#include <ctime>
#include <string>

namespace Kit {

namespace {

bool IsTextCategory(TypeCategory category)
{
    return category == TypeCategory::Character || category == TypeCategory::WideCharacter;
}

// Bit counts as a number here, so a bit parameter takes the same numeric paths as the integers.
bool IsNumberCategory(TypeCategory category)
{
    return category == TypeCategory::Bit || category == TypeCategory::Integer ||
           category == TypeCategory::ExactNumeric || category == TypeCategory::ApproximateNumeric;
}

bool IsDateTimeCategory(TypeCategory category)
{
    return category == TypeCategory::Date || category == TypeCategory::Time || category == TypeCategory::Timestamp;
}

// Copies the value out with memcpy because an application's buffer need not be aligned for T. The
// buffer must hold at least sizeof(T) bytes; the source's length is not consulted.
template <typename T>
T LoadFixed(const SqlCData& source)
{
    T value;
    std::memcpy(&value, source.GetBuffer(), sizeof(T));
    return value;
}

// Gives 1 for an exponent of zero or less. The exponent must not exceed 9, since 10^9 is the
// largest power of ten that fits in 32 bits.
std::uint32_t Pow10(int exponent)
{
    std::uint32_t result = 1;
    while (exponent-- > 0) {
        result *= 10;
    }
    return result;
}

// Keeps the digit count within 0 to 9, so that 9 minus the result is a valid exponent for Pow10.
int ClampFractionDigits(int digits)
{
    return digits < 0 ? 0 : (digits > 9 ? 9 : digits);
}

// Stores the bytes as a value that is not NULL. The length is set before the buffer is fetched, so
// the pointer is taken after anything the new length does to the buffer. An empty text skips the
// copy and remains distinct from NULL.
void SetText(const char* text, std::size_t length, SqlData& target)
{
    target.SetLength(static_cast<std::uint32_t>(length));
    if (length > 0) {
        std::memcpy(target.GetBuffer(), text, length);
    }
    target.SetNull(false);
}

// Turns the outcome of a numeric write into what Convert returns; a value that fitted gives null,
// meaning nothing to report.
ConversionResultPtr ResultOf(NumberFit fit)
{
    switch (fit) {
    case NumberFit::FractionDropped:
        return ConversionResult::RightTruncation();
    case NumberFit::OutOfRange:
        return ConversionResult::NumericOutOfRange();
    default:
        return nullptr;
    }
}

// The text of a character buffer as UTF-8: narrow text is taken as it is (the
// application's encoding is UTF-8; the server refuses bytes that are not), wide
// text is transcoded into scratch. A wide unit that is no character is read as
// U+FFFD and marks the text ill-formed.
struct TextView {
    // Not owned: it points into the application's buffer for narrow text and into the scratch
    // string for wide text, so the view lasts only until either one changes.
    const char* text;
    std::size_t length;
    bool wellFormed = true;
};

// Lengths arrive in bytes, or as SQL_NTS for text that ends at a terminator. The scratch string is
// touched only for wide text.
TextView ReadCText(const SqlCData& source, std::string& scratch)
{
    const SqlCTypeMetadata& metadata = *source.GetMetadata();
    const char* buffer = source.GetBuffer();
    std::int64_t length = source.GetLength();
    if (!metadata.IsWideCharacterType()) {
        std::size_t bytes = length == SQL_NTS ? std::strlen(buffer) : static_cast<std::size_t>(length);
        return {buffer, bytes};
    }
    EncodingType encoding = metadata.GetEncoding();
    std::size_t unitSize = CodeUnitSize(encoding);
    std::size_t units = 0;
    // The terminator is sought one whole code unit at a time. Looking for a single zero byte would
    // stop too early: in little-endian UTF-16 the letter A is 41 00.
    if (length == SQL_NTS) {
        char zero[4] = {};
        while (std::memcmp(buffer + units * unitSize, zero, unitSize) != 0) {
            ++units;
        }
    } else {
        // A trailing partial unit is ignored: 7 bytes of two-byte units give 3 units.
        units = static_cast<std::size_t>(length) / unitSize;
    }
    scratch.clear();
    bool wellFormed = true;
    char utf8[4];
    for (std::size_t pos = 0; pos < units;) {
        // DecodeWide moves pos past the units it used, which is why the loop has no increment; a
        // surrogate pair takes two units and yields one character.
        char32_t c = DecodeWide(buffer, units, encoding, pos);
        if (c == NOT_A_CHARACTER) {
            wellFormed = false;
            c = REPLACEMENT_CHARACTER;
        }
        scratch.append(utf8, EncodeUtf8(c, utf8));
    }
    return {scratch.data(), scratch.size(), wellFormed};
}

// Reads the ODBC interval structure into neutral parts. The C type decides which member of the
// union is valid, so the year-month and day-second branches must not be mixed.
IntervalParts ReadCInterval(const SqlCData& source)
{
    const SqlCTypeMetadata& metadata = *source.GetMetadata();
    auto interval = LoadFixed<SQL_INTERVAL_STRUCT>(source);
    IntervalParts parts;
    // ODBC gives the C interval types the same codes as the SQL ones, so this value also serves
    // where an SQL interval type is expected.
    parts.type = metadata.GetCType();
    parts.negative = interval.interval_sign == SQL_TRUE;
    if (metadata.GetCategory() == TypeCategory::YearMonthInterval) {
        parts.year = interval.intval.year_month.year;
        parts.month = interval.intval.year_month.month;
    } else {
        const SQL_DAY_SECOND_STRUCT& ds = interval.intval.day_second;
        parts.day = ds.day;
        parts.hour = ds.hour;
        parts.minute = ds.minute;
        parts.second = ds.second;
        // The structure counts the fraction in units of the declared seconds precision, and this
        // scales it to billionths. With precision 3, a fraction of 250 becomes 250 * 10^6 =
        // 250000000, a quarter of a second.
        parts.fraction = ds.fraction * Pow10(9 - ClampFractionDigits(metadata.GetSecondsPrecision()));
    }
    return parts;
}

// Returns false only when text does not parse as a number; the other C types always give a value.
// The scratch string is used only for wide text.
bool ReadCNumber(const SqlCData& source, std::string& scratch, NumberValue& value)
{
    switch (source.GetMetadata()->GetCType()) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR: {
        TextView view = ReadCText(source, scratch);
        return ParseNumber(view.text, view.length, value);
    }
    case SQL_C_BIT:
    case SQL_C_UTINYINT:
        value = NumberValue::FromInteger(LoadFixed<std::uint8_t>(source));
        return true;
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
        value = NumberValue::FromInteger(LoadFixed<std::int8_t>(source));
        return true;
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
        value = NumberValue::FromInteger(LoadFixed<std::int16_t>(source));
        return true;
    case SQL_C_USHORT:
        value = NumberValue::FromInteger(LoadFixed<std::uint16_t>(source));
        return true;
    case SQL_C_SLONG:
    case SQL_C_LONG:
        // SQL_C_LONG describes a 32-bit SQLINTEGER, even on platforms where C's long has 64 bits,
        // so the fixed-width type matters here.
        value = NumberValue::FromInteger(LoadFixed<std::int32_t>(source));
        return true;
    case SQL_C_ULONG:
        value = NumberValue::FromInteger(LoadFixed<std::uint32_t>(source));
        return true;
    case SQL_C_SBIGINT:
        value = NumberValue::FromInteger(LoadFixed<std::int64_t>(source));
        return true;
    case SQL_C_UBIGINT:
        value = NumberValue::FromInteger(LoadFixed<std::uint64_t>(source));
        return true;
    case SQL_C_FLOAT:
        value = NumberValue::FromReal(LoadFixed<float>(source), true);
        return true;
    case SQL_C_DOUBLE:
        value = NumberValue::FromReal(LoadFixed<double>(source), false);
        return true;
    case SQL_C_NUMERIC: {
        auto numeric = LoadFixed<SQL_NUMERIC_STRUCT>(source);
        unsigned __int128 magnitude = 0;
        // The magnitude is stored with its lowest byte first, so it is built from the last byte
        // down. Bytes 39 30 (hex) followed by zeros give 0x3039 = 12345, which with scale 2 stands
        // for 123.45. In this structure a sign of 0 means negative.
        for (int i = SQL_MAX_NUMERIC_LEN - 1; i >= 0; --i) {
            magnitude = (magnitude << 8) | numeric.val[i];
        }
        value = NumberValue::FromExact(Decimal::FromUnscaled(magnitude, numeric.scale, numeric.sign == 0), 0);
        return true;
    }
    default:
        // Only interval types get this far, because the factory functions send no other remaining
        // C type to a converter that reads numbers. For a number target FromInterval has already
        // made sure that the interval has a single field.
        value = NumberFromInterval(ReadCInterval(source));
        return true;
    }
}

// Fills only the parts that the source's kind carries and records that kind, so callers must look
// at kind before they rely on the date or the time. Values from structures are not range-checked
// here; only text can come back as Invalid.
ParsedDateTime ReadCDateTime(const SqlCData& source, std::string& scratch)
{
    ParsedDateTime parsed;
    switch (source.GetMetadata()->GetCategory()) {
    case TypeCategory::Date: {
        auto date = LoadFixed<SQL_DATE_STRUCT>(source);
        parsed.kind = DateTimeLiteral::Date;
        parsed.parts.year = date.year;
        parsed.parts.month = date.month;
        parsed.parts.day = date.day;
        return parsed;
    }
    case TypeCategory::Time: {
        auto time = LoadFixed<SQL_TIME_STRUCT>(source);
        parsed.kind = DateTimeLiteral::Time;
        parsed.parts.hour = time.hour;
        parsed.parts.minute = time.minute;
        parsed.parts.second = time.second;
        return parsed;
    }
    case TypeCategory::Timestamp: {
        auto ts = LoadFixed<SQL_TIMESTAMP_STRUCT>(source);
        parsed.kind = DateTimeLiteral::Timestamp;
        parsed.parts = {ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, ts.fraction};
        return parsed;
    }
    default: {
        TextView view = ReadCText(source, scratch);
        return ParseDateTimeLiteral(view.text, view.length);
    }
    }
}

// Every converter makes the SQL value null for a null C value and stops.
class NullAwareConverter : public ICToSqlConverter {
public:
    ConversionResultPtr Convert(SqlCData& source, SqlData& target) final
    {
        // Tested before anything reads the buffer, since a NULL parameter has no value to load.
        if (source.IsNull()) {
            target.SetNull(true);
            return nullptr;
        }
        return ConvertValue(source, target);
    }

protected:
    // Called only for a source that is not NULL. Convert does not clear the target's null flag, so
    // the override, or the helper it writes through, has to do it: the target may still be marked
    // NULL from an earlier parameter set.
    virtual ConversionResultPtr ConvertValue(SqlCData& source, SqlData& target) = 0;

    // Reused for wide text, so a parameter converted row after row stops allocating.
    std::string m_scratch;
};

// Text that held no character where a wide unit stood is refused rather than stored with a
// replacement; the grammars of the other targets refuse U+FFFD on their own.
class CTextToTextConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlCData& source, SqlData& target) override
    {
        TextView view = ReadCText(source, m_scratch);
        // Checked before the target is written, so refused text leaves the target as it was.
        if (!view.wellFormed) {
            return ConversionResult::CharacterNotInRepertoire();
        }
        SetText(view.text, view.length, target);
        return nullptr;
    }
};

// Copies the bytes unchanged into binary or character data. A length of zero or below gives an
// empty value, not NULL.
class CBytesConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlCData& source, SqlData& target) override
    {
        std::int64_t length = source.GetLength();
        SetText(source.GetBuffer(), length > 0 ? static_cast<std::size_t>(length) : 0, target);
        return nullptr;
    }
};

// Returns -1 for a character that is no hex digit, which no digit's value can be confused with.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads two hex digits per byte, in either case, so an odd number of characters is refused. The
// digits are all checked in a first pass, before the target is resized or written; the second pass
// can then combine them without testing for -1.
class CHexToBinaryConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlCData& source, SqlData& target) override
    {
        TextView view = ReadCText(source, m_scratch);
        if (view.length % 2 != 0) {
            return ConversionResult::InvalidCharacterValue();
        }
        for (std::size_t i = 0; i < view.length; ++i) {
            if (HexValue(view.text[i]) < 0) {
                return ConversionResult::InvalidCharacterValue();
            }
        }
        target.SetLength(static_cast<std::uint32_t>(view.length / 2));
        auto* bytes = static_cast<unsigned char*>(target.GetBuffer());
        for (std::size_t i = 0; i < view.length / 2; ++i) {
            // The first digit of a pair is the high half: "4F" gives 4 * 16 + 15 = 79.
            bytes[i] = static_cast<unsigned char>(HexValue(view.text[2 * i]) * 16 + HexValue(view.text[2 * i + 1]));
        }
        target.SetNull(false);
        return nullptr;
    }
};

// Also serves character sources and single-field intervals, because ReadCNumber brings them all to
// a NumberValue first. Only text can fail to be read; range and fraction are judged while writing,
// by WriteSqlNumber.
class CNumberToNumberConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlCData& source, SqlData& target) override
    {
        NumberValue value;
        if (!ReadCNumber(source, m_scratch, value)) {
            return ConversionResult::InvalidCharacterValue();
        }
        return ResultOf(WriteSqlNumber(value, target));
    }
};

class CNumberToTextConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlCData& source, SqlData& target) override
    {
        NumberValue value;
        // The result needs no check: FromText never chooses this converter, and reading fails only
        // for text.
        ReadCNumber(source, m_scratch, value);
        char text[400];
        std::size_t minimumLength;
        // FormatNumber fills the buffer and returns the length while the arguments are evaluated,
        // so the text is complete when SetText copies it. The minimum length is an output the call
        // requires but this conversion does not use.
        SetText(text, FormatNumber(value, text, sizeof(text), minimumLength), target);
        return nullptr;
    }
};

// Makes an interval of one field from a number, for instance 5 into an interval of days. An
// out-of-range number leaves the target unwritten, whereas a dropped fraction still stores the
// interval and then reports the truncation.
class CNumberToIntervalConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlCData& source, SqlData& target) override
    {
        NumberValue value;
        if (!ReadCNumber(source, m_scratch, value)) {
            return ConversionResult::InvalidCharacterValue();
        }
        IntervalParts parts;
        NumberFit fit = ToSingleFieldInterval(value, target.GetMetadata()->GetSqlType(), 9, parts);
        if (fit == NumberFit::OutOfRange) {
            return ConversionResult::IntervalFieldOverflow();
        }
        WriteInterval(parts, target);
        return fit == NumberFit::FractionDropped ? ConversionResult::RightTruncation() : nullptr;
    }
};

// Uses the local time zone's date. tm counts years from 1900 and months from 0, so tm_year 124 and
// tm_mon 4 become May 2024. The time fields are left as they are.
void SetCurrentDate(DateTimeParts& parts)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    parts.year = local.tm_year + 1900;
    parts.month = static_cast<unsigned>(local.tm_mon + 1);
    parts.day = static_cast<unsigned>(local.tm_mday);
}

// Converts between dates, times and timestamps, from structures or from literals in text. Any loss
// of time or fraction that it detects is refused before the target is written, rather than stored
// with a remark.
class CDateTimeToDateTimeConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlCData& source, SqlData& target) override
    {
        ParsedDateTime parsed = ReadCDateTime(source, m_scratch);
        if (parsed.kind == DateTimeLiteral::Invalid) {
            return ConversionResult::InvalidCharacterValue();
        }
        bool hasDate = parsed.kind != DateTimeLiteral::Time;
        bool hasTime = parsed.kind != DateTimeLiteral::Date;
        DateTimeParts& p = parsed.parts;
        // Only the parts the source carries are validated; a time has no date to check, and a date
        // no time.
        if ((hasDate && !IsValidDate(p)) || (hasTime && !IsValidTime(p))) {
            return ConversionResult::InvalidDatetimeFormat();
        }
        bool lost = parsed.fractionTruncated;
        switch (target.GetMetadata()->GetCategory()) {
        case TypeCategory::Date:
            if (!hasDate) {
                return ConversionResult::InvalidCharacterValue();
            }
            // A timestamp fits a date only at midnight: 2024-05-01 00:00:00 is accepted,
            // 2024-05-01 12:30:00 is reported as an overflow.
            lost = lost || (hasTime && (p.hour != 0 || p.minute != 0 || p.second != 0 || p.fraction != 0));
            break;
        case TypeCategory::Time:
            if (!hasTime) {
                return ConversionResult::InvalidCharacterValue();
            }
            // Dropping the date of a timestamp is no loss here, but a nonzero fraction is, as the
            // time target takes whole seconds.
            lost = lost || p.fraction != 0;
            break;
        default:
            if (!hasDate) {
                // A time on its own becomes a timestamp on today's date, so the same parameter
                // gives different values on different days.
                SetCurrentDate(p);
            }
            break;
        }
        if (lost) {
            return ConversionResult::DatetimeOverflow();
        }
        WriteDateTime(p, target);
        return nullptr;
    }
};

// Chosen only for date, time and timestamp structures, so kind is never Invalid here. The parts
// are validated before formatting, and the kind selects the layout, so a date gets no time part.
class CDateTimeToTextConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlCData& source, SqlData& target) override
    {
        ParsedDateTime parsed = ReadCDateTime(source, m_scratch);
        bool hasDate = parsed.kind != DateTimeLiteral::Time;
        bool hasTime = parsed.kind != DateTimeLiteral::Date;
        if ((hasDate && !IsValidDate(parsed.parts)) || (hasTime && !IsValidTime(parsed.parts))) {
            return ConversionResult::InvalidDatetimeFormat();
        }
        char text[64];
        std::size_t length = parsed.kind == DateTimeLiteral::Date   ? FormatDate(parsed.parts, text)
                             : parsed.kind == DateTimeLiteral::Time ? FormatTime(parsed.parts, text)
                                                                    : FormatTimestamp(parsed.parts, text);
        SetText(text, length, target);
        return nullptr;
    }
};

// Gives the number of digits allowed in the leading interval field. A precision of 0, or one above
// 9, is taken as 9; a declared 2 stays 2.
int TargetLeadingPrecision(const SqlData& target)
{
    std::uint64_t precision = target.GetMetadata()->GetLengthOrIntervalPrecision();
    return precision == 0 || precision > 9 ? 9 : static_cast<int>(precision);
}

// Takes intervals from structures or from text, then fits them to the target's type, leading
// precision and seconds precision. The parsed value goes through ConvertInterval as well, since
// parsing is not given the target's precisions.
class CIntervalToIntervalConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlCData& source, SqlData& target) override
    {
        std::int16_t targetType = target.GetMetadata()->GetSqlType();
        IntervalParts parts;
        if (IsTextCategory(source.GetMetadata()->GetCategory())) {
            TextView view = ReadCText(source, m_scratch);
            IntervalStatus status = ParseInterval(view.text, view.length, targetType, parts);
            if (status == IntervalStatus::Invalid) {
                return ConversionResult::InvalidCharacterValue();
            }
            // Well-formed text whose leading field is too large gets a different error from text
            // that is no interval at all.
            if (status == IntervalStatus::LeadingFieldOverflow) {
                return ConversionResult::IntervalFieldOverflow();
            }
        } else {
            parts = ReadCInterval(source);
        }
        IntervalParts fitted;
        IntervalStatus status = ConvertInterval(parts, targetType, TargetLeadingPrecision(target),
                                                target.GetMetadata()->GetPrecision(), fitted);
        // A field or fraction digits the target cannot hold is an overflow of that field too.
        if (status != IntervalStatus::Ok) {
            return ConversionResult::IntervalFieldOverflow();
        }
        WriteInterval(fitted, target);
        return nullptr;
    }
};

class CIntervalToTextConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlCData& source, SqlData& target) override
    {
        char text[64];
        std::size_t minimumLength;
        SetText(text, FormatInterval(ReadCInterval(source), text, minimumLength), target);
        return nullptr;
    }
};

void SetGuidText(const SQLGUID& guid, SqlData& target)
{
    // One byte more than the text, for a terminator; only GUID_TEXT_LENGTH bytes reach the target.
    char text[GUID_TEXT_LENGTH + 1];
    FormatGuid(guid, text);
    SetText(text, GUID_TEXT_LENGTH, target);
}

// A GUID goes into character data, and into a GUID value, as its canonical text.
class CGuidToTextConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlCData& source, SqlData& target) override
    {
        SetGuidText(LoadFixed<SQLGUID>(source), target);
        return nullptr;
    }
};

// Text that names a GUID (in either case, blanks around it) becomes its canonical text.
class CTextToGuidConverter : public NullAwareConverter {
    ConversionResultPtr ConvertValue(SqlCData& source, SqlData& target) override
    {
        TextView view = ReadCText(source, m_scratch);
        SQLGUID guid;
        if (!ParseGuid(view.text, view.length, guid)) {
            return ConversionResult::InvalidCharacterValue();
        }
        SetGuidText(guid, target);
        return nullptr;
    }
};

// Character data can go to every target family handled here, so the choice rests on the target
// alone. Whether a given text suits the target is known only at conversion.
std::unique_ptr<ICToSqlConverter> FromText(const SqlTypeMetadata& sqlType)
{
    TypeCategory target = sqlType.GetCategory();
    if (IsTextCategory(target)) {
        return std::make_unique<CTextToTextConverter>();
    }
    if (target == TypeCategory::Binary) {
        return std::make_unique<CHexToBinaryConverter>();
    }
    if (IsNumberCategory(target)) {
        return std::make_unique<CNumberToNumberConverter>();
    }
    if (IsDateTimeCategory(target)) {
        return std::make_unique<CDateTimeToDateTimeConverter>();
    }
    if (IsIntervalCategory(target)) {
        return std::make_unique<CIntervalToIntervalConverter>();
    }
    if (target == TypeCategory::Guid) {
        return std::make_unique<CTextToGuidConverter>();
    }
    return nullptr;
}

// Intervals accept only exact sources and only a single-field type: a lone number cannot say how
// it divides into days and hours, and float or double sources are refused.
std::unique_ptr<ICToSqlConverter> FromNumber(const SqlCTypeMetadata& cType, const SqlTypeMetadata& sqlType)
{
    TypeCategory target = sqlType.GetCategory();
    if (IsTextCategory(target)) {
        return std::make_unique<CNumberToTextConverter>();
    }
    if (IsNumberCategory(target)) {
        return std::make_unique<CNumberToNumberConverter>();
    }
    bool exactSource = cType.IsIntegerType() || cType.IsExactNumericType();
    if (exactSource && IsIntervalCategory(target) && IsSingleFieldInterval(sqlType.GetSqlType())) {
        return std::make_unique<CNumberToIntervalConverter>();
    }
    return nullptr;
}

std::unique_ptr<ICToSqlConverter> FromDateTime(const SqlCTypeMetadata& cType, const SqlTypeMetadata& sqlType)
{
    TypeCategory source = cType.GetCategory();
    TypeCategory target = sqlType.GetCategory();
    if (IsTextCategory(target)) {
        return std::make_unique<CDateTimeToTextConverter>();
    }
    // A timestamp target takes any of the three sources, and a timestamp source can go to any of
    // the three targets. Otherwise the kinds must match, so date to time is refused. The category
    // test on the next line stops a timestamp source from reaching unrelated targets such as
    // binary.
    bool allowed = target == TypeCategory::Timestamp || target == source || source == TypeCategory::Timestamp;
    return allowed && IsDateTimeCategory(target) ? std::make_unique<CDateTimeToDateTimeConverter>() : nullptr;
}

std::unique_ptr<ICToSqlConverter> FromInterval(const SqlCTypeMetadata& cType, const SqlTypeMetadata& sqlType)
{
    TypeCategory target = sqlType.GetCategory();
    if (IsTextCategory(target)) {
        return std::make_unique<CIntervalToTextConverter>();
    }
    // Year-month and day-second intervals do not convert into each other, because a month has no
    // fixed number of days. Within one category the fields may differ.
    if (target == cType.GetCategory()) {
        return std::make_unique<CIntervalToIntervalConverter>();
    }
    // Only integer and exact numeric targets qualify, not bit or floating point, and the interval
    // must have a single field so that it has one number to give.
    bool exactTarget = target == TypeCategory::Integer || target == TypeCategory::ExactNumeric;
    if (exactTarget && IsSingleFieldInterval(cType.GetCType())) {
        return std::make_unique<CNumberToNumberConverter>();
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<ICToSqlConverter> CreateCToSqlConverter(const SqlCTypeMetadata& cType,
                                                        const SqlTypeMetadata& sqlType)
{
    switch (cType.GetCategory()) {
    case TypeCategory::Character:
    case TypeCategory::WideCharacter:
        return FromText(sqlType);
    // Bytes are copied only to character or binary targets; they are not interpreted as numbers,
    // dates or intervals.
    case TypeCategory::Binary:
        return IsTextCategory(sqlType.GetCategory()) || sqlType.IsBinaryType()
                   ? std::make_unique<CBytesConverter>()
                   : nullptr;
    case TypeCategory::Bit:
    case TypeCategory::Integer:
    case TypeCategory::ExactNumeric:
    case TypeCategory::ApproximateNumeric:
        return FromNumber(cType, sqlType);
    case TypeCategory::Date:
    case TypeCategory::Time:
    case TypeCategory::Timestamp:
        return FromDateTime(cType, sqlType);
    case TypeCategory::YearMonthInterval:
    case TypeCategory::DaySecondInterval:
        return FromInterval(cType, sqlType);
    case TypeCategory::Guid:
        // Both targets get the same canonical text, so one converter serves them.
        return IsTextCategory(sqlType.GetCategory()) || sqlType.GetCategory() == TypeCategory::Guid
                   ? std::make_unique<CGuidToTextConverter>()
                   : nullptr;
    default:
        return nullptr;
    }
}

}  // namespace Kit
