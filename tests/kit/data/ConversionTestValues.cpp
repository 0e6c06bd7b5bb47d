/*
 * Builds closures that store one value in a SqlData, and turns SQL values and C buffers into text
 * so that tables of cases can compare strings. A setter captures its arguments when the table is
 * built and touches a SqlData only when it is called with one; it writes for the type that value
 * already has. On the way back, RenderC chooses its reading by the C type and RenderSql by the
 * category of the SQL type. Both have a default branch that takes in every type not listed:
 * RenderC reads an interval structure there, RenderSql a number.
 */
#include "ConversionTestValues.h"

#include "Conversion/Decimal.h"
#include "Conversion/SqlValueAccess.h"
#include "Conversion/Utf.h"
#include "TDWExactNumericType.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace Kit;

namespace KitDataTest {

namespace {

// The attribute makes the compiler check the arguments against the format, which is parameter 1,
// with the values starting at parameter 2. It stands on a declaration of its own because GCC does
// not take it in this place on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts at 255 characters and still terminates, so a longer result would come back
    // shortened, not overrun.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// The value is magnitude divided by ten to the power of scale: 12346 with scale 2 gives 123.46. A
// negative scale asks for 0 fraction digits.
std::string RenderUnscaled(unsigned __int128 magnitude, int scale, bool negative)
{
    char text[64];
    Decimal::FromUnscaled(magnitude, scale, negative).Format(text, sizeof(text), scale > 0 ? scale : 0);
    return text;
}

std::string RenderWide(const char* buffer, EncodingType encoding)
{
    std::size_t unit = CodeUnitSize(encoding);
    std::size_t units = 0;
    static const char zero[4] = {};
    // Compares whole code units, since a single zero byte is part of ordinary characters: "h" in
    // UTF-16 is one 0x68 byte and one zero byte. The loop has no other end, so the buffer must
    // hold a terminator.
    while (std::memcmp(buffer + units * unit, zero, unit) != 0) {
        ++units;
    }
    std::string utf8;
    char bytes[4];
    // DecodeWide moves pos past what it read, which is why the loop has no step of its own. It
    // counts in code units, not bytes.
    for (std::size_t pos = 0; pos < units;) {
        const char32_t c = DecodeWide(buffer, units, encoding, pos);
        // Half a pair left by a cut shows as U+FFFD.
        utf8.append(bytes, EncodeUtf8(c == NOT_A_CHARACTER ? 0xFFFD : c, bytes));
    }
    return utf8;
}

// The fields are printed as plain integers without padding, and fields a type does not use show as
// they are stored: 120 minutes read "0 0:120:0.0". The fraction has no leading zeros either, so
// its meaning depends on the seconds precision: half a second at precision 6 is 500000.
std::string RenderIntervalStruct(const SQL_INTERVAL_STRUCT& interval)
{
    std::string sign = interval.interval_sign == SQL_TRUE ? "-" : "";
    // interval_type decides which member of the union is valid; reading the other one would print
    // unrelated fields.
    if (interval.interval_type == SQL_IS_YEAR || interval.interval_type == SQL_IS_MONTH ||
        interval.interval_type == SQL_IS_YEAR_TO_MONTH) {
        return sign + Format("%u-%u", interval.intval.year_month.year, interval.intval.year_month.month);
    }
    const SQL_DAY_SECOND_STRUCT& ds = interval.intval.day_second;
    return sign + Format("%u %u:%u:%u.%u", ds.day, ds.hour, ds.minute, ds.second, ds.fraction);
}

template <typename T>
T Load(const void* buffer)
{
    // Copying avoids a misaligned or wrongly typed access, as the buffer is plain char storage. T
    // must be trivially copyable.
    T value;
    std::memcpy(&value, buffer, sizeof(T));
    return value;
}

}  // namespace

SqlSetter Text(const std::string& text)
{
    return [text](SqlData& data) {
        // The length is set before the buffer is asked for, so the pointer belongs to a value that
        // already has its new size. No terminator is stored.
        data.SetLength(static_cast<std::uint32_t>(text.size()));
        std::memcpy(data.GetBuffer(), text.data(), text.size());
    };
}

SqlSetter Bytes(const std::vector<unsigned char>& bytes)
{
    return [bytes](SqlData& data) {
        data.SetLength(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(data.GetBuffer(), bytes.data(), bytes.size());
    };
}

// WriteSqlNumber stores the number in the form of the value's own SQL type, so one setter serves
// SQL_BIT, SQL_SMALLINT and SQL_BIGINT alike.
SqlSetter Integer(std::int64_t value)
{
    return [value](SqlData& data) {
        NumberValue number = NumberValue::FromInteger(value);
        WriteSqlNumber(number, data);
    };
}

// A SQL_REAL keeps only float precision: 0.1 stored there reads back as 0.10000000149011612.
SqlSetter Real(double value)
{
    return [value](SqlData& data) {
        NumberValue number = NumberValue::FromReal(value, false);
        WriteSqlNumber(number, data);
    };
}

// Only the pointer is captured, so the text must outlive the setter, as a string literal does. The
// cast needs a value whose buffer holds a TDWExactNumericType, that is SQL_NUMERIC or SQL_DECIMAL.
SqlSetter Numeric(const char* text)
{
    return [text](SqlData& data) {
        static_cast<TDWExactNumericType*>(data.GetBuffer())->Set(text, std::strlen(text), true);
    };
}

// The day is not checked here, so a test can store February 29 of a common year and see what the
// conversion says.
SqlSetter Date(int year, unsigned month, unsigned day)
{
    return Timestamp(year, month, day, 0, 0, 0, 0);
}

SqlSetter Time(unsigned hour, unsigned minute, unsigned second, std::uint32_t fraction)
{
    return Timestamp(0, 0, 0, hour, minute, second, fraction);
}

SqlSetter Timestamp(int year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
                    std::uint32_t nanoseconds)
{
    return [=](SqlData& data) {
        DateTimeParts parts{year, month, day, hour, minute, second, nanoseconds};
        WriteDateTime(parts, data);
    };
}

// The first number goes to the leading field of the value's type and the others follow. For
// SQL_INTERVAL_HOUR_TO_SECOND, first is 3, so a, b and c become hour, minute and second, and d is
// dropped because index 6 is past the last field. Fields before the leading one keep what
// IntervalParts starts with.
SqlSetter Interval(bool negative, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                   std::uint32_t nanoseconds)
{
    return [=](SqlData& data) {
        IntervalParts parts;
        parts.type = data.GetMetadata()->GetSqlType();
        parts.negative = negative;
        // Fields in the order of the type, from its leading field.
        std::uint32_t* fields[] = {&parts.year, &parts.month, &parts.day, &parts.hour, &parts.minute, &parts.second};
        int first;
        switch (parts.type) {
        case SQL_INTERVAL_YEAR:
        case SQL_INTERVAL_YEAR_TO_MONTH:
            first = 0;
            break;
        case SQL_INTERVAL_MONTH:
            first = 1;
            break;
        case SQL_INTERVAL_DAY:
        case SQL_INTERVAL_DAY_TO_HOUR:
        case SQL_INTERVAL_DAY_TO_MINUTE:
        case SQL_INTERVAL_DAY_TO_SECOND:
            first = 2;
            break;
        case SQL_INTERVAL_HOUR:
        case SQL_INTERVAL_HOUR_TO_MINUTE:
        case SQL_INTERVAL_HOUR_TO_SECOND:
            first = 3;
            break;
        case SQL_INTERVAL_MINUTE:
        case SQL_INTERVAL_MINUTE_TO_SECOND:
            first = 4;
            break;
        default:
            first = 5;
            break;
        }
        std::uint32_t values[] = {a, b, c, d};
        for (int i = 0; i < 4 && first + i < 6; ++i) {
            *fields[first + i] = values[i];
        }
        parts.fraction = nanoseconds;
        WriteInterval(parts, data);
    };
}

SqlSetter Null()
{
    return [](SqlData& data) { data.SetNull(true); };
}

std::string RenderC(const SqlCData& data, const void* buffer)
{
    const SqlCTypeMetadata& metadata = *data.GetMetadata();
    const char* bytes = static_cast<const char*>(buffer);
    switch (metadata.GetCType()) {
    case SQL_C_CHAR:
        return bytes;
    case SQL_C_WCHAR:
        return RenderWide(bytes, metadata.GetEncoding());
    case SQL_C_BINARY: {
        std::string hex;
        // Binary data has no terminator, so the length sets the end. After a cut the converted
        // length is still that of the whole value, hence the limit: length 2 with capacity 1
        // renders one byte.
        std::int64_t n = std::min(data.GetConvertedLength(), metadata.GetCapacity());
        for (std::int64_t i = 0; i < n; ++i) {
            hex += Format("%02X", static_cast<unsigned char>(bytes[i]));
        }
        return hex;
    }
    case SQL_C_BIT:
    case SQL_C_UTINYINT:
        return std::to_string(Load<std::uint8_t>(buffer));
    case SQL_C_STINYINT:
        return std::to_string(Load<std::int8_t>(buffer));
    case SQL_C_SSHORT:
        return std::to_string(Load<std::int16_t>(buffer));
    case SQL_C_USHORT:
        return std::to_string(Load<std::uint16_t>(buffer));
    case SQL_C_SLONG:
        return std::to_string(Load<std::int32_t>(buffer));
    case SQL_C_ULONG:
        return std::to_string(Load<std::uint32_t>(buffer));
    case SQL_C_SBIGINT:
        return std::to_string(Load<std::int64_t>(buffer));
    case SQL_C_UBIGINT:
        return std::to_string(Load<std::uint64_t>(buffer));
    case SQL_C_FLOAT:
        // Nine significant digits tell any two floats apart, and seventeen any two doubles, so a
        // double 0.1 shows as 0.10000000000000001.
        return Format("%.9g", Load<float>(buffer));
    case SQL_C_DOUBLE:
        return Format("%.17g", Load<double>(buffer));
    case SQL_C_NUMERIC: {
        auto numeric = Load<SQL_NUMERIC_STRUCT>(buffer);
        unsigned __int128 magnitude = 0;
        // val starts with the least significant byte, so the loop runs from the end: 0x30 and then
        // 0x3A build 0x303A, which is 12346.
        for (int i = SQL_MAX_NUMERIC_LEN - 1; i >= 0; --i) {
            magnitude = (magnitude << 8) | numeric.val[i];
        }
        // A sign of 0 means negative in SQL_NUMERIC_STRUCT, and 1 positive.
        return Format("p%u:", numeric.precision) + RenderUnscaled(magnitude, numeric.scale, numeric.sign == 0);
    }
    case SQL_C_TYPE_DATE: {
        auto date = Load<SQL_DATE_STRUCT>(buffer);
        return Format("%04d-%02u-%02u", date.year, date.month, date.day);
    }
    case SQL_C_TYPE_TIME: {
        auto time = Load<SQL_TIME_STRUCT>(buffer);
        return Format("%02u:%02u:%02u", time.hour, time.minute, time.second);
    }
    case SQL_C_GUID: {
        auto guid = Load<SQLGUID>(buffer);
        std::string data4;
        for (unsigned char byte : guid.Data4) {
            data4 += Format("%02X", byte);
        }
        return Format("%08X %04X %04X ", static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3) + data4;
    }
    case SQL_C_TYPE_TIMESTAMP: {
        auto ts = Load<SQL_TIMESTAMP_STRUCT>(buffer);
        return Format("%04d-%02u-%02u %02u:%02u:%02u.%09u", ts.year, ts.month, ts.day, ts.hour, ts.minute,
                      ts.second, ts.fraction);
    }
    default:
        return RenderIntervalStruct(Load<SQL_INTERVAL_STRUCT>(buffer));
    }
}

std::string RenderSql(SqlData& data)
{
    if (data.IsNull()) {
        return "NULL";
    }
    const SqlTypeMetadata& metadata = *data.GetMetadata();
    char text[400];
    switch (metadata.GetCategory()) {
    case TypeCategory::Character:
    case TypeCategory::WideCharacter:
    case TypeCategory::Guid:
        // Built from the length, so zero bytes inside the text are kept.
        return std::string(static_cast<const char*>(data.GetBuffer()), data.GetLength());
    case TypeCategory::Binary: {
        std::string hex;
        for (std::uint32_t i = 0; i < data.GetLength(); ++i) {
            hex += Format("%02X", static_cast<const unsigned char*>(data.GetBuffer())[i]);
        }
        return hex;
    }
    case TypeCategory::Date:
        FormatDate(ReadDateTime(data), text);
        return text;
    case TypeCategory::Time:
        FormatTime(ReadDateTime(data), text);
        return text;
    case TypeCategory::Timestamp:
        FormatTimestamp(ReadDateTime(data), text);
        return text;
    case TypeCategory::YearMonthInterval:
    case TypeCategory::DaySecondInterval: {
        std::size_t minimum;
        FormatInterval(ReadInterval(data), text, minimum);
        return text;
    }
    default: {
        NumberValue value;
        ReadSqlNumber(data, value);
        std::size_t minimum;
        FormatNumber(value, text, sizeof(text), minimum);
        return text;
    }
    }
}

std::vector<char> Wide(const std::string& utf8, EncodingType encoding)
{
    std::vector<char> out;
    // A character takes at most two UTF-16 units or one UTF-32 unit, four bytes either way.
    char units[8];
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t n = EncodeWide(DecodeUtf8(utf8.data(), utf8.size(), pos), encoding, units);
        out.insert(out.end(), units, units + n * CodeUnitSize(encoding));
    }
    // The terminator is one whole code unit of zero bytes: two bytes in UTF-16, four in UTF-32.
    out.insert(out.end(), CodeUnitSize(encoding), '\0');
    return out;
}

}  // namespace KitDataTest
