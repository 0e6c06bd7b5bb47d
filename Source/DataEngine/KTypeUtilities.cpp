/*
 * Converts values between the server's text and the kit's SQL data, and maps server type OIDs and
 * type modifiers to ODBC types, lengths and precisions. Convert chooses by the value's SQL type
 * whether to copy characters, decode escaped binary, hand the text to a KBaseDataType or parse an
 * interval; Stringify makes a similar choice in the other direction. GetSqlTypeID yields a generic
 * interval type, which GetConcreteIntervalSqlType narrows from the modifier. SetMetadata reads the
 * SQL type from its target, so that type must be set first.
 */
#include "KTypeUtilities.h"

#include "ErrorException.h"
#include "IParameterSource.h"
#include "KBaseDataType.h"
#include "KConstants.h"
#include "KIntervalFields.h"
#include "KText.h"
#include "KTextForms.h"
#include "NumberConverter.h"
#include "TDWInterval.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace Kestova {

namespace {

// Field bits of an interval type modifier; its low 16 bits are the fractional precision.
constexpr int32_t INTERVAL_MONTH = 0x20000;
constexpr int32_t INTERVAL_YEAR = 0x40000;
constexpr int32_t INTERVAL_DAY = 0x80000;
constexpr int32_t INTERVAL_HOUR = 0x4000000;
constexpr int32_t INTERVAL_MINUTE = 0x8000000;
constexpr int32_t INTERVAL_SECOND = 0x10000000;

// Sizes reported for character and binary columns whose type modifier gives none.
constexpr uint64_t DEFAULT_VARIABLE_LENGTH = 65000;
constexpr uint64_t DEFAULT_LONG_LENGTH = 32000000;
// The amount by which a length or numeric modifier exceeds the value it carries; a modifier below
// it carries none.
constexpr int32_t TYPE_MODIFIER_HEADER = 4;
constexpr int16_t DEFAULT_NUMERIC_PRECISION = 38;
constexpr int16_t DEFAULT_NUMERIC_SCALE = 15;
constexpr int16_t DEFAULT_FRACTION_PRECISION = 6;
constexpr uint64_t INTERVAL_LEADING_PRECISION = 9;

[[noreturn]] void ThrowInvalidSqlType(int16_t sqlType)
{
    throw Kit::ErrorException(Kit::SQLState("HY000"), K_COMPONENT_ID, K_INVALID_SQL_TYPE_MSGID(),
                              {Kit::NumberConverter::ConvertInt32ToWString(sqlType)});
}

bool IsCharacterType(int16_t type)
{
    return type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR || type == SQL_WCHAR ||
           type == SQL_WVARCHAR || type == SQL_WLONGVARCHAR;
}

bool IsBinaryType(int16_t type) { return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY; }

// Takes the header off the modifier: 24 gives a length of 20, while -1 gives whenNone.
uint64_t VariableLength(int32_t typeModifier, uint64_t whenNone)
{
    return typeModifier < TYPE_MODIFIER_HEADER ? whenNone : static_cast<uint64_t>(typeModifier - TYPE_MODIFIER_HEADER);
}

// Only -1 stands for a missing modifier, because 0 is a valid precision (no fraction digits). The
// mask keeps the bits that hold the precision and drops the field bits of an interval.
int16_t FractionPrecision(int32_t typeModifier, int32_t mask)
{
    return typeModifier == -1 ? DEFAULT_FRACTION_PRECISION : static_cast<int16_t>(typeModifier & mask);
}

// The cast is unchecked: the caller must name the structure that belongs to the value's SQL type.
template <typename Interval>
Interval& IntervalOf(Kit::SqlData* value)
{
    return *static_cast<Interval*>(value->GetBuffer());
}

// Copies one piece of the text and tells whether more follows. Offset and maxSize count bytes,
// also for the wide types, and a maxSize of -1 sets no limit. Of 10 bytes, offset 4 and maxSize 3
// copy bytes 4 to 6 and return true.
bool ConvertCharacters(const char* text, uint64_t length, Kit::SqlData* value, int64_t offset, int64_t maxSize)
{
    // A negative offset counts as 0 and one past the end as the end, so that the subtraction below
    // cannot wrap around.
    const uint64_t start = std::min(static_cast<uint64_t>(offset < 0 ? 0 : offset), length);
    uint64_t count = length - start;
    bool more = false;
    if (maxSize != -1 && static_cast<uint64_t>(maxSize) < count) {
        count = static_cast<uint64_t>(maxSize);
        more = true;
    }
    // Set before GetBuffer is called, so that the pointer is one obtained for the new length.
    value->SetLength(static_cast<uint32_t>(count));
    if (count > 0) {
        std::memcpy(value->GetBuffer(), text + start, count);
    }
    return more;
}

// The day-time intervals whose text the driver reads itself.
void ConvertMultiField(int16_t type, const char* text, uint64_t length, Kit::SqlData* value)
{
    const KIntervalFields f = ParseMultiFieldInterval(type, text, length, value->GetMetadata()->GetPrecision());
    // The braces fill the kit's structures by position, so the values must stay in the order of
    // their members.
    switch (type) {
    case SQL_INTERVAL_DAY_TO_HOUR:
        IntervalOf<Kit::TDWDayHourInterval>(value) = {f.day, f.hour, f.negative};
        break;
    case SQL_INTERVAL_DAY_TO_MINUTE:
        IntervalOf<Kit::TDWDayMinuteInterval>(value) = {f.day, f.hour, f.minute, f.negative};
        break;
    case SQL_INTERVAL_HOUR_TO_MINUTE:
        IntervalOf<Kit::TDWHourMinuteInterval>(value) = {f.hour, f.minute, f.negative};
        break;
    case SQL_INTERVAL_HOUR_TO_SECOND:
        IntervalOf<Kit::TDWHourSecondInterval>(value) = {f.hour, f.minute, f.second, f.fraction, f.negative};
        break;
    // Convert passes only five types, which leaves MINUTE TO SECOND here.
    default:
        IntervalOf<Kit::TDWMinuteSecondInterval>(value) = {f.minute, f.second, f.fraction, f.negative};
        break;
    }
}

// The types for which Stringify casts the value to KBaseDataType. The cast is unchecked, so a type
// may be added only if its values are of that class. DAY TO SECOND is the one interval among them;
// the others go through IntervalText.
bool HasValueClass(int16_t type)
{
    switch (type) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_INTERVAL_DAY_TO_SECOND:
        return true;
    default:
        return false;
    }
}

// The interval fields are unsigned, so the sign is written once, before the leading field, and
// holds for the whole interval.
const char* SignOf(bool negative) { return negative ? "-" : ""; }

// The server's text of an interval other than DAY TO SECOND. A parameter reaches the server as a
// plain interval, without the range of its column, so each text must say its fields by itself: a
// bare number would be seconds, "D H" is no interval at all and "M:S" is hours and minutes. Only
// the leading field is unbounded, so a leading month or minute count is carried into years or hours.
std::string IntervalText(int16_t type, Kit::SqlData* value, int precision)
{
    switch (type) {
    case SQL_INTERVAL_YEAR: {
        const auto& v = IntervalOf<Kit::TDWSingleFieldInterval>(value);
        return FormatText("%s%u year", SignOf(v.IsNegative), v.Value);
    }
    case SQL_INTERVAL_DAY: {
        const auto& v = IntervalOf<Kit::TDWSingleFieldInterval>(value);
        return FormatText("%s%u day", SignOf(v.IsNegative), v.Value);
    }
    case SQL_INTERVAL_MONTH: {
        // As years and months: the month field of "Y-M" ends at 11.
        const auto& v = IntervalOf<Kit::TDWSingleFieldInterval>(value);
        // 14 months become "1-2" and 5 months "0-5".
        return FormatText("%s%u-%u", SignOf(v.IsNegative), v.Value / 12, v.Value % 12);
    }
    case SQL_INTERVAL_HOUR: {
        const auto& v = IntervalOf<Kit::TDWSingleFieldInterval>(value);
        return FormatText("%s%u hour", SignOf(v.IsNegative), v.Value);
    }
    case SQL_INTERVAL_MINUTE: {
        const auto& v = IntervalOf<Kit::TDWSingleFieldInterval>(value);
        return FormatText("%s%u min", SignOf(v.IsNegative), v.Value);
    }
    case SQL_INTERVAL_SECOND: {
        const auto& v = IntervalOf<Kit::TDWSecondInterval>(value);
        // The fraction is padded with zeros to the precision: 5 at precision 3 is written ".005",
        // where a bare ".5" would mean half a second.
        return v.Fraction == 0
                   ? FormatText("%s%u second", SignOf(v.IsNegative), v.Second)
                   : FormatText("%s%u.%0*u second", SignOf(v.IsNegative), v.Second, precision, v.Fraction);
    }
    case SQL_INTERVAL_YEAR_TO_MONTH: {
        const auto& v = IntervalOf<Kit::TDWYearMonthInterval>(value);
        return FormatText("%s%u-%u", SignOf(v.IsNegative), v.Year, v.Month);
    }
    case SQL_INTERVAL_DAY_TO_HOUR: {
        const auto& v = IntervalOf<Kit::TDWDayHourInterval>(value);
        return FormatText("%s%u %u:0", SignOf(v.IsNegative), v.Day, v.Hour);
    }
    case SQL_INTERVAL_DAY_TO_MINUTE: {
        const auto& v = IntervalOf<Kit::TDWDayMinuteInterval>(value);
        return FormatText("%s%u %u:%u", SignOf(v.IsNegative), v.Day, v.Hour, v.Minute);
    }
    case SQL_INTERVAL_HOUR_TO_MINUTE: {
        const auto& v = IntervalOf<Kit::TDWHourMinuteInterval>(value);
        return FormatText("%s%u:%u", SignOf(v.IsNegative), v.Hour, v.Minute);
    }
    case SQL_INTERVAL_HOUR_TO_SECOND: {
        const auto& v = IntervalOf<Kit::TDWHourSecondInterval>(value);
        return v.Fraction == 0 ? FormatText("%s%u:%u:%u", SignOf(v.IsNegative), v.Hour, v.Minute, v.Second)
                               : FormatText("%s%u:%u:%u.%0*u", SignOf(v.IsNegative), v.Hour, v.Minute, v.Second,
                                            precision, v.Fraction);
    }
    default: {
        // As H:M:S, the minutes (the unbounded leading field) split into hours.
        const auto& v = IntervalOf<Kit::TDWMinuteSecondInterval>(value);
        // 125 minutes and 7 seconds become "2:5:7".
        const unsigned hours = v.Minute / 60;
        const unsigned minutes = v.Minute % 60;
        return v.Fraction == 0 ? FormatText("%s%u:%u:%u", SignOf(v.IsNegative), hours, minutes, v.Second)
                               : FormatText("%s%u:%u:%u.%0*u", SignOf(v.IsNegative), hours, minutes, v.Second,
                                            precision, v.Fraction);
    }
    }
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Decodes the byte at pos of an escaped binary text and moves pos past it.
unsigned char DecodeByte(const char* text, uint64_t length, uint64_t& pos)
{
    // Reads text[pos] without a check, so callers must ensure that pos is below length, as both
    // loops of StringToBinary do.
    if (text[pos] != '\\') {
        return static_cast<unsigned char>(text[pos++]);
    }
    if (pos + 1 < length && text[pos + 1] == '\\') {
        pos += 2;
        return '\\';
    }
    // An octal escape needs exactly three digits inside the text; the length is tested first so
    // that no digit is read past the end.
    if (pos + 3 < length && IsOctal(text[pos + 1]) && IsOctal(text[pos + 2]) && IsOctal(text[pos + 3])) {
        // "\101" gives 1 * 64 + 0 * 8 + 1 = 65, the letter A.
        const unsigned byte = (text[pos + 1] - '0') * 64u + (text[pos + 2] - '0') * 8u + (text[pos + 3] - '0');
        pos += 4;
        return static_cast<unsigned char>(byte);
    }
    // The message quotes at most four characters, the length of a full octal escape, and stops at
    // the end of the text.
    const uint64_t end = std::min(length, pos + 4);
    throw Kit::ErrorException(Kit::SQLState("22018"), K_COMPONENT_ID, Kit::WString("InvalidCharValForCast"),
                              {ToWideText(std::string(text + pos, text + end).c_str())});
}

} // namespace

// Maps a type OID without its modifier, so several OIDs share a type and an unknown one is
// reported as SQL_VARCHAR. columnsAsChar selects the narrow character types in place of the wide
// ones.
int16_t KTypeUtilities::GetSqlTypeID(uint64_t oid, bool columnsAsChar)
{
    switch (oid) {
    case 2:
    case 6:
        return SQL_BIGINT;
    case 5:
        return SQL_BIT;
    case 7:
        return SQL_FLOAT;
    case 8:
        return columnsAsChar ? SQL_CHAR : SQL_WCHAR;
    case 9:
        return columnsAsChar ? SQL_VARCHAR : SQL_WVARCHAR;
    case 10:
        return SQL_TYPE_DATE;
    case 11:
    case 15:
        return SQL_TYPE_TIME;
    case 12:
    case 13:
        return SQL_TYPE_TIMESTAMP;
    case 14:
    case 114:
        // Names only the interval family; the fields are in the type modifier, which
        // GetConcreteIntervalSqlType reads.
        return SQL_INTERVAL;
    case 16:
        return SQL_NUMERIC;
    case 17:
        return SQL_VARBINARY;
    case 115:
        return columnsAsChar ? SQL_LONGVARCHAR : SQL_WLONGVARCHAR;
    case 116:
        return SQL_LONGVARBINARY;
    case 117:
        return SQL_BINARY;
    default:
        return SQL_VARCHAR;
    }
}

// Names the interval by the outermost fields whose bits are set. A modifier of -1 has all bits set
// and so gives DAY TO SECOND.
int16_t KTypeUtilities::GetConcreteIntervalSqlType(int32_t typeModifier)
{
    const bool month = typeModifier & INTERVAL_MONTH;
    const bool year = typeModifier & INTERVAL_YEAR;
    const bool day = typeModifier & INTERVAL_DAY;
    const bool hour = typeModifier & INTERVAL_HOUR;
    const bool minute = typeModifier & INTERVAL_MINUTE;
    const bool second = typeModifier & INTERVAL_SECOND;
    // Tested before the other fields, because an hour can stand in the middle of a range. The
    // finest field is looked for first: day, hour, minute and second together give DAY TO SECOND,
    // and without the second bit DAY TO MINUTE.
    if (hour) {
        if (day) {
            return second ? SQL_INTERVAL_DAY_TO_SECOND : (minute ? SQL_INTERVAL_DAY_TO_MINUTE : SQL_INTERVAL_DAY_TO_HOUR);
        }
        return second ? SQL_INTERVAL_HOUR_TO_SECOND : (minute ? SQL_INTERVAL_HOUR_TO_MINUTE : SQL_INTERVAL_HOUR);
    }
    if (year) {
        return month ? SQL_INTERVAL_YEAR_TO_MONTH : SQL_INTERVAL_YEAR;
    }
    if (second) {
        return minute ? SQL_INTERVAL_MINUTE_TO_SECOND : SQL_INTERVAL_SECOND;
    }
    if (month) {
        return SQL_INTERVAL_MONTH;
    }
    // A modifier with none of the tested bits ends up as DAY too.
    return minute ? SQL_INTERVAL_MINUTE : SQL_INTERVAL_DAY;
}

namespace {

// Where SetMetadata writes: a result column's type metadata, which keeps the length and an
// interval's leading precision in one field, or a parameter's description.
struct ColumnTarget {
    // Held by reference, so that ApplyTypeModifier can take the target by value and still change
    // the caller's object.
    Kit::SqlTypeMetadata& metadata;
    int16_t SqlType() const { return metadata.GetSqlType(); }
    void Length(uint64_t length) { metadata.SetLengthOrIntervalPrecision(length); }
    void IntervalPrecision(uint64_t precision) { metadata.SetLengthOrIntervalPrecision(precision); }
    void Precision(int16_t precision) { metadata.SetPrecision(precision); }
    void Scale(int16_t scale) { metadata.SetScale(scale); }
};

// Unlike a column, a parameter has a separate setter for the leading precision, which takes 16
// bits. The one value passed to it is 9, so the narrowing loses nothing.
struct ParameterTarget {
    Kit::IParameterSource& source;
    int16_t SqlType() const { return source.GetSqlType(); }
    void Length(uint64_t length) { source.SetLength(length); }
    void IntervalPrecision(uint64_t precision) { source.SetIntervalPrecision(static_cast<int16_t>(precision)); }
    void Precision(int16_t precision) { source.SetPrecision(precision); }
    void Scale(int16_t scale) { source.SetScale(scale); }
};

// Serves both targets with one switch; a further target needs the same five methods. Types not
// listed keep the metadata they have.
template <typename Target>
void ApplyTypeModifier(Target target, int32_t typeModifier)
{
    switch (target.SqlType()) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
        target.Length(VariableLength(typeModifier, DEFAULT_VARIABLE_LENGTH));
        break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_LONGVARBINARY:
        target.Length(VariableLength(typeModifier, DEFAULT_LONG_LENGTH));
        break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        // A numeric modifier is precision * 65536 + scale + 4. For numeric(10,2) that is 655366:
        // the upper 16 bits give 10, and the lower 16 bits, after the 4 is taken off, give 2.
        if (typeModifier < TYPE_MODIFIER_HEADER) {
            target.Precision(DEFAULT_NUMERIC_PRECISION);
            target.Scale(DEFAULT_NUMERIC_SCALE);
        } else {
            target.Precision(static_cast<int16_t>(static_cast<uint32_t>(typeModifier) >> 16));
            target.Scale(static_cast<int16_t>((typeModifier - TYPE_MODIFIER_HEADER) & 0xFFFF));
        }
        break;
    case SQL_INTERVAL:
    case SQL_INTERVAL_YEAR:
    case SQL_INTERVAL_MONTH:
    case SQL_INTERVAL_DAY:
    case SQL_INTERVAL_HOUR:
    case SQL_INTERVAL_MINUTE:
    case SQL_INTERVAL_YEAR_TO_MONTH:
    case SQL_INTERVAL_DAY_TO_HOUR:
    case SQL_INTERVAL_DAY_TO_MINUTE:
    case SQL_INTERVAL_HOUR_TO_MINUTE:
        target.IntervalPrecision(INTERVAL_LEADING_PRECISION);
        break;
    case SQL_INTERVAL_SECOND:
    case SQL_INTERVAL_DAY_TO_SECOND:
    case SQL_INTERVAL_HOUR_TO_SECOND:
    case SQL_INTERVAL_MINUTE_TO_SECOND:
        target.IntervalPrecision(INTERVAL_LEADING_PRECISION);
        // The low half of the modifier: 0x1C080003 is a DAY TO SECOND interval with 3 fraction
        // digits.
        target.Precision(FractionPrecision(typeModifier, 0xFFFF));
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        target.Precision(FractionPrecision(typeModifier, 0xF));
        break;
    default:
        break;
    }
}

} // namespace

void KTypeUtilities::SetMetadata(Kit::SqlTypeMetadata& metadata, int32_t typeModifier)
{
    ApplyTypeModifier(ColumnTarget{metadata}, typeModifier);
}

void KTypeUtilities::SetMetadata(Kit::IParameterSource& source, int32_t typeModifier)
{
    ApplyTypeModifier(ParameterTarget{source}, typeModifier);
}

// Stores the server's text in value, whose metadata must already hold the SQL type. Only character
// and binary values are delivered in pieces, so offset and maxSize have no effect on the other
// types and the result for those is false. True means that text remains for a further call with a
// higher offset.
bool KTypeUtilities::Convert(const char* text, uint64_t length, Kit::SqlData* value, uint64_t, int64_t offset,
                             int64_t maxSize, bool noOutputStringConversion)
{
    const int16_t type = value->GetMetadata()->GetSqlType();
    if (IsCharacterType(type)) {
        return ConvertCharacters(text, length, value, offset, maxSize);
    }
    if (IsBinaryType(type)) {
        return StringToBinary(value, text, offset, length, maxSize);
    }
    switch (type) {
    case SQL_BIT:
        // The server writes booleans as "t" and "f".
        text = (length > 0 && text[0] == 'f') ? "0" : "1";
        // The text now points to a literal of one character, which lives as long as the program,
        // so its address can be handed on.
        length = 1;
        [[fallthrough]];
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_INTERVAL_DAY_TO_SECOND: {
        auto* typed = static_cast<KBaseDataType*>(value);
        typed->SetBorrowedText(text, length);
        // With noOutputStringConversion set, the text is stored without this check.
        if (!noOutputStringConversion) {
            typed->CheckFetchedText();
        }
        return false;
    }
    case SQL_INTERVAL_YEAR:
    case SQL_INTERVAL_MONTH:
    case SQL_INTERVAL_DAY:
    case SQL_INTERVAL_HOUR:
    case SQL_INTERVAL_MINUTE:
        // The interval structures parse the text during the call, whereas the five ranges below go
        // through ConvertMultiField.
        IntervalOf<Kit::TDWSingleFieldInterval>(value).Set(text, length, true);
        return false;
    case SQL_INTERVAL_SECOND:
        IntervalOf<Kit::TDWSecondInterval>(value).Set(text, length, true, value->GetMetadata()->GetPrecision());
        return false;
    case SQL_INTERVAL_YEAR_TO_MONTH:
        IntervalOf<Kit::TDWYearMonthInterval>(value).Set(text, length, true);
        return false;
    case SQL_INTERVAL_DAY_TO_HOUR:
    case SQL_INTERVAL_DAY_TO_MINUTE:
    case SQL_INTERVAL_HOUR_TO_MINUTE:
    case SQL_INTERVAL_HOUR_TO_SECOND:
    case SQL_INTERVAL_MINUTE_TO_SECOND:
        ConvertMultiField(type, text, length, value);
        return false;
    default:
        // Does not return, so the function needs no return statement after the switch.
        ThrowInvalidSqlType(type);
    }
}

// Gives the text of a parameter value. The result tells who owns it: true means an array made with
// new[], which the caller must release with delete[]; false means that the text belongs to value
// and must not be released.
bool KTypeUtilities::Stringify(Kit::SqlData* value, const char** text, int32_t* length, bool noInputStringConversion)
{
    if (value == nullptr) {
        throw Kit::ErrorException(Kit::SQLState("HY000"), K_COMPONENT_ID, K_INVALID_NUM_PARAMS_MSGID(),
                                  {Kit::WString("1"), Kit::WString("0")});
    }
    const int16_t type = value->GetMetadata()->GetSqlType();
    if (HasValueClass(type)) {
        auto* typed = static_cast<KBaseDataType*>(value);
        // The pointer GetBuffer returns is dropped; the call is made before RefreshText, ahead of
        // the text being read.
        if (!noInputStringConversion) {
            typed->GetBuffer();
        }
        typed->RefreshText();
        *text = typed->GetText();
        *length = static_cast<int32_t>(typed->GetTextLength());
        return false;
    }
    // The kit holds a GUID as its canonical text, which the server converts like any text.
    if (IsCharacterType(type) || type == SQL_GUID) {
        *text = value->IsNull() ? nullptr : static_cast<const char*>(value->GetBuffer());
        *length = value->IsNull() ? 0 : static_cast<int32_t>(value->GetLength());
        // A null value is told by its null pointer, since its length of 0 is also that of an empty
        // string.
        return false;
    }
    if (IsBinaryType(type)) {
        char* encoded = nullptr;
        BinaryToString(&encoded, length, static_cast<const unsigned char*>(value->GetBuffer()), value->GetLength());
        *text = encoded;
        return true;
    }
    // The concise interval codes are consecutive in ODBC, from 101 for YEAR to 113 for MINUTE TO
    // SECOND. The check matters because the default branch of IntervalText would treat a foreign
    // type as MINUTE TO SECOND.
    if (type < SQL_INTERVAL_YEAR || type > SQL_INTERVAL_MINUTE_TO_SECOND) {
        ThrowInvalidSqlType(type);
    }
    const std::string formatted = IntervalText(type, value, value->GetMetadata()->GetPrecision());
    // Copied because formatted ends with this function. The extra byte takes the terminator, which
    // the reported length leaves out.
    char* copy = new char[formatted.size() + 1];
    std::memcpy(copy, formatted.c_str(), formatted.size() + 1);
    *text = copy;
    *length = static_cast<int32_t>(formatted.size());
    return true;
}

// Decodes a piece of an escaped binary text; offset and maxSize count decoded bytes. For the six
// characters a\001b, offset 1 and maxSize 1 store the single byte 1 and return true, because b is
// left. An invalid escape throws, also within the skipped part.
bool StringToBinary(Kit::SqlData* value, const char* text, int64_t offset, uint64_t length, int64_t maxSize)
{
    uint64_t pos = 0;
    // An escape takes two or four characters, so the place of a decoded byte is found only by
    // decoding from the start. Each later piece therefore repeats the work of the earlier ones.
    for (int64_t skipped = 0; skipped < offset && pos < length; ++skipped) {
        DecodeByte(text, length, pos);
    }
    // Every decoded byte takes at least one character of text.
    uint64_t capacity = length - pos;
    if (maxSize != -1 && static_cast<uint64_t>(maxSize) < capacity) {
        capacity = static_cast<uint64_t>(maxSize);
    }
    // The length is first set to the upper bound, so that there is room to decode into, and cut to
    // the true count after the loop.
    value->SetLength(static_cast<uint32_t>(capacity));
    auto* bytes = static_cast<unsigned char*>(value->GetBuffer());
    uint64_t count = 0;
    while (count < capacity && pos < length) {
        bytes[count++] = DecodeByte(text, length, pos);
    }
    value->SetLength(static_cast<uint32_t>(count));
    // The loop also stops when the piece is full, and then undecoded text is left.
    return pos < length;
}

// Writes the escaped form that DecodeByte reads. The caller owns the new[] array, which is
// allocated even for a count of 0, when it holds just the terminator.
void BinaryToString(char** text, int32_t* length, const unsigned char* bytes, uint32_t count)
{
    // The worst case is four characters for each byte, plus the terminator. The count is widened
    // first so that the product is not computed in 32 bits where size_t is larger.
    char* out = new char[static_cast<size_t>(count) * 4 + 1];
    size_t used = 0;
    for (uint32_t index = 0; index < count; ++index) {
        const unsigned char byte = bytes[index];
        // Must come before the printable range, which includes the backslash: written singly, it
        // would be read back as the start of an escape.
        if (byte == '\\') {
            out[used++] = '\\';
            out[used++] = '\\';
        } else if (byte >= 32 && byte <= 126) {
            out[used++] = static_cast<char>(byte);
        } else {
            out[used++] = '\\';
            // Three octal digits, the highest first: byte 233 gives 3, 5 and 1, so "\351". Leading
            // zeros are kept because the decoder wants three digits.
            out[used++] = static_cast<char>('0' + (byte >> 6));
            out[used++] = static_cast<char>('0' + ((byte >> 3) & 7));
            out[used++] = static_cast<char>('0' + (byte & 7));
        }
    }
    out[used] = '\0';
    *text = out;
    *length = static_cast<int32_t>(used);
}

} // namespace Kestova
