// The C-to-SQL conversion matrix for parameters, case by case: the SQL value
// made from the application's buffer and the SQLSTATE.

#include "ConversionTestValues.h"

#include "SqlConverterFactory.h"
#include "SqlDataFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>

using namespace Kit;
using namespace KitDataTest;

namespace {

// The application's buffer and the length it passes.
struct CInput {
    // The case owns its buffer, so it can be built by a helper, returned by value and copied by
    // the test before SqlCData gets a pointer into it.
    std::vector<char> bytes;
    // Counts bytes, not characters, also for wide text; SQL_NTS instead means that the text ends
    // at its terminator.
    std::int64_t length;
};

// Copies the object representation of a value, so T has to be trivially copyable and exactly the C
// type the case names. The explicit template arguments in the table matter for that:
// Fixed<std::int64_t>(300) gives the eight bytes SQL_C_SBIGINT needs, where a plain 300 would be
// deduced as an int.
template <typename T>
CInput Fixed(const T& value)
{
    CInput input{std::vector<char>(sizeof(T)), static_cast<std::int64_t>(sizeof(T))};
    std::memcpy(input.bytes.data(), &value, sizeof(T));
    return input;
}

// Passes the length and adds no terminator, so a conversion that reads past the length leaves the
// buffer. Zero bytes inside the text are kept, which lets the binary case use it too:
// std::string("\0\x01", 2) becomes two bytes with length 2.
CInput Chars(const std::string& text)
{
    return {std::vector<char>(text.begin(), text.end()), static_cast<std::int64_t>(text.size())};
}

// The length says nothing here, so the converter has to find the end by the terminator pushed
// last.
CInput NulTerminated(const std::string& text)
{
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    return {bytes, SQL_NTS};
}

// The buffer from Wide is taken to end in one terminating unit, and it keeps that unit either way.
// With nulTerminated the length is SQL_NTS; otherwise the unit is subtracted from the byte count,
// four bytes for UTF-32 and two for UTF-16. "abc" in UTF-16 takes 8 bytes with its terminator and
// so gets length 6.
CInput WideChars(const std::string& utf8, EncodingType encoding, bool nulTerminated)
{
    std::vector<char> bytes = Wide(utf8, encoding);
    std::int64_t length = nulTerminated ? SQL_NTS
                                        : static_cast<std::int64_t>(bytes.size()) -
                                              static_cast<std::int64_t>(encoding == ENC_UTF32 ? 4 : 2);
    return {bytes, length};
}

// Wide code units as they are, well-formed or not.
template <typename Unit>
CInput WideUnits(std::initializer_list<Unit> units)
{
    // Units are copied in the machine's own byte order and without a terminator, so three 16-bit
    // units make length 6. Callers name Unit themselves, since a list mixing 'a' and 0xD800 has no
    // single type to deduce.
    CInput input{std::vector<char>(units.size() * sizeof(Unit)), static_cast<std::int64_t>(units.size() * sizeof(Unit))};
    std::memcpy(input.bytes.data(), units.begin(), input.bytes.size());
    return input;
}

// The first three fields are integers and the last eight are single bytes, so the text reads
// 6f9619ff-8b86-d011 from the integers' digits and b42d-00c04fc964ff from the bytes in order,
// whatever the byte order in memory.
const SQLGUID kGuid{0x6F9619FF, 0x8B86, 0xD011, {0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF}};

// The value is unscaled divided by ten to the power of scale: 12345 with scale 2 and negative set
// is -123.45. ODBC's sign field is 1 for positive and 0 for negative, the reverse of the flag
// taken here.
SQL_NUMERIC_STRUCT NumericStruct(std::uint64_t unscaled, int scale, bool negative)
{
    SQL_NUMERIC_STRUCT numeric{};
    numeric.precision = 38;
    numeric.scale = static_cast<SQLSCHAR>(scale);
    numeric.sign = negative ? 0 : 1;
    // ODBC stores the magnitude least significant byte first: 12345 is 0x3039, so val[0] is 0x39
    // and val[1] is 0x30. Only the low eight bytes are written; the rest stay zero from the
    // initialisation above, which the value depends on.
    for (int i = 0; i < 8; ++i) {
        numeric.val[i] = static_cast<SQLCHAR>(unscaled >> (8 * i));
    }
    return numeric;
}

// The fraction is in units of the C side's seconds precision, which the matrix test sets to 6, so
// 500000 is half a second and 125000 is .125.
SQL_INTERVAL_STRUCT DaySecond(bool negative, unsigned day, unsigned hour, unsigned minute, unsigned second,
                              unsigned fraction)
{
    SQL_INTERVAL_STRUCT interval{};
    interval.interval_type = SQL_IS_DAY_TO_SECOND;
    interval.interval_sign = negative ? SQL_TRUE : SQL_FALSE;
    // intval is a union, so the member filled has to be the one interval_type names.
    interval.intval.day_second = {day, hour, minute, second, fraction};
    return interval;
}

// One row of the matrix, filled by position. The last three members have defaults, so a row that
// needs a precision or scale must also spell out the encoding before it.
struct CToSqlCase {
    const char* name;
    std::int16_t cType;
    CInput input;
    std::int16_t sqlType;
    // The five-character SQLSTATE expected from the conversion's result.
    const char* state;     // "" for plain success
    const char* rendered;  // the SQL value afterwards; not checked after an error
    // Describes the input to the converter and has no effect on how the buffer was built, so a row
    // with UTF-32 input has to give ENC_UTF32 here as well.
    EncodingType encoding = ENC_UTF16;
    // Precision 2 makes an interval fraction of .125 lose a digit, which the rows expecting 22015
    // rely on. The numeric rows set it along with the scale: 5 and 3 turn -12.34 into -12.340.
    std::int16_t sqlPrecision = 6;  // fractional precision of the SQL value
    // Left at 0, it does not cut a numeric's fraction: "-123.4500" is still expected as -123.45.
    std::int16_t sqlScale = 0;
};

// GoogleTest prints a failing parameter through this operator, found because it is in the type's
// own namespace; without it the message would show the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const CToSqlCase& c)
{
    return out << c.name;
}

class CToSqlConversion : public testing::TestWithParam<CToSqlCase> {};

// Runs one row: the SQL value is made from its metadata, the C value is laid over the buffer, the
// factory picks a converter for that pair, and Convert writes the SQL value and reports the state.
TEST_P(CToSqlConversion, MakesValueAndState)
{
    const CToSqlCase& c = GetParam();
    SqlTypeMetadata sqlMetadata(c.sqlType, false);
    // Precision and scale are set before the value is created from this metadata. The metadata is
    // also declared first, so it outlives the value.
    sqlMetadata.SetPrecision(c.sqlPrecision);
    sqlMetadata.SetScale(c.sqlScale);
    std::unique_ptr<SqlData> sqlData = SqlDataFactory().CreateNewSqlData(&sqlMetadata);
    ASSERT_TRUE(sqlData);

    SqlCTypeMetadata cMetadata(c.cType, c.encoding);
    // Fixes the unit of an interval struct's fraction at microseconds; the timestamp rows are
    // unaffected in their notation, where 123000000 stands for .123 in ODBC's nanoseconds.
    cMetadata.SetSecondsPrecision(6);
    // GetParam returns a const row, so the test works on a copy whose buffer is writable and lives
    // until the end of the test.
    CInput input = c.input;
    SqlCData cData(&cMetadata, input.bytes.data());
    cData.SetLength(input.length);

    std::unique_ptr<ICToSqlConverter> converter =
        SqlConverterFactory().CreateNewCToSqlConverter(cData, *sqlData, nullptr);
    // A fatal check, because the converter is dereferenced next.
    ASSERT_TRUE(converter) << "no conversion";
    ConversionResultPtr result = converter->Convert(cData, *sqlData);

    // A null result means plain success and is compared as the empty state.
    EXPECT_EQ(result ? result->GetSqlState() : "", std::string(c.state));
    // A warning still leaves a value to compare, so only errors skip this check.
    if (!result || result->IsWarning()) {
        EXPECT_EQ(RenderSql(*sqlData), c.rendered);
    }
}

// Each row's C type has to agree with the helper that builds its input, as the buffer carries no
// type of its own. The out-of-range rows sit just past or well past a limit: 9223372036854775808
// is one more than the largest BIGINT, and a 1 with forty zeros has 41 digits.
std::vector<CToSqlCase> Cases()
{
    return {
        // Text parameters.
        {"CharToVarchar", SQL_C_CHAR, Chars("h\xC3\xA9llo"), SQL_VARCHAR, "", "h\xC3\xA9llo"},
        {"NulTerminatedChar", SQL_C_CHAR, NulTerminated("abc"), SQL_VARCHAR, "", "abc"},
        {"Utf16ToWvarchar", SQL_C_WCHAR, WideChars("h\xC3\xA9llo \xF0\x9F\x98\x80", ENC_UTF16, false), SQL_WVARCHAR,
         "", "h\xC3\xA9llo \xF0\x9F\x98\x80"},
        {"Utf16NulTerminated", SQL_C_WCHAR, WideChars("abc", ENC_UTF16, true), SQL_WVARCHAR, "", "abc"},
        {"Utf32ToWvarchar", SQL_C_WCHAR, WideChars("h\xC3\xA9llo \xF0\x9F\x98\x80", ENC_UTF32, true), SQL_WVARCHAR,
         "", "h\xC3\xA9llo \xF0\x9F\x98\x80", ENC_UTF32},
        // A wide unit that is no character is refused, not stored as U+FFFD.
        {"LoneHighSurrogate", SQL_C_WCHAR, WideUnits<std::uint16_t>({'a', 0xD800, 'b'}), SQL_WVARCHAR, "22021", ""},
        {"LoneLowSurrogateAtEnd", SQL_C_WCHAR, WideUnits<std::uint16_t>({'a', 0xDC00}), SQL_VARCHAR, "22021", ""},
        {"Utf32Surrogate", SQL_C_WCHAR, WideUnits<std::uint32_t>({'a', 0xD800}), SQL_WVARCHAR, "22021", "",
         ENC_UTF32},
        {"Utf32PastUnicode", SQL_C_WCHAR, WideUnits<std::uint32_t>({0x110000}), SQL_WLONGVARCHAR, "22021", "",
         ENC_UTF32},

        // Text into numbers: 22018, 22003, and 22001 for a lost fraction.
        {"CharToInteger", SQL_C_CHAR, Chars("123"), SQL_INTEGER, "", "123"},
        {"CharFractionToInteger", SQL_C_CHAR, Chars("12.5"), SQL_INTEGER, "22001", ""},
        {"CharNotNumber", SQL_C_CHAR, Chars("abc"), SQL_INTEGER, "22018", ""},
        {"CharPastInteger", SQL_C_CHAR, Chars("99999999999"), SQL_INTEGER, "22003", ""},
        {"WideCharToBigint", SQL_C_WCHAR, WideChars("-42", ENC_UTF32, true), SQL_BIGINT, "", "-42", ENC_UTF32},
        {"CharToNumericKeepsDigits", SQL_C_CHAR, Chars("-123.4500"), SQL_NUMERIC, "", "-123.45"},
        {"CharToNumericKeepsDeclaredScale", SQL_C_CHAR, Chars("-12.34"), SQL_NUMERIC, "", "-12.340", ENC_UTF16, 5,
         3},
        {"CharPastNumericDigits", SQL_C_CHAR, Chars("1" + std::string(40, '0')), SQL_NUMERIC, "22003", ""},
        {"CharToBitFraction", SQL_C_CHAR, Chars("0.5"), SQL_BIT, "22001", ""},

        // Numbers.
        {"BigintPastTinyint", SQL_C_SBIGINT, Fixed<std::int64_t>(300), SQL_TINYINT, "22003", ""},
        {"UbigintPastBigint", SQL_C_UBIGINT, Fixed<std::uint64_t>(9223372036854775808ULL), SQL_BIGINT, "22003",
         ""},
        {"DoubleFractionToInteger", SQL_C_DOUBLE, Fixed(2.5), SQL_INTEGER, "22001", ""},
        {"DoubleToDouble", SQL_C_DOUBLE, Fixed(2.5), SQL_DOUBLE, "", "2.5"},
        {"FloatToReal", SQL_C_FLOAT, Fixed(0.1f), SQL_REAL, "", "0.1"},
        {"DoublePastReal", SQL_C_DOUBLE, Fixed(1e300), SQL_REAL, "22003", ""},
        {"NumericStructToNumeric", SQL_C_NUMERIC, Fixed(NumericStruct(12345, 2, true)), SQL_NUMERIC, "",
         "-123.45"},
        {"NumericStructToNumericKeepsDeclaredScale", SQL_C_NUMERIC, Fixed(NumericStruct(15, 1, false)), SQL_NUMERIC,
         "", "1.500", ENC_UTF16, 6, 3},
        {"NumericStructToVarchar", SQL_C_NUMERIC, Fixed(NumericStruct(5, 3, false)), SQL_VARCHAR, "", "0.005"},
        {"NumericStructFractionToInteger", SQL_C_NUMERIC, Fixed(NumericStruct(15, 1, false)), SQL_INTEGER, "22001",
         ""},
        {"LongToVarchar", SQL_C_SLONG, Fixed<std::int32_t>(-7), SQL_VARCHAR, "", "-7"},
        {"LongToIntervalDay", SQL_C_SLONG, Fixed<std::int32_t>(-7), SQL_INTERVAL_DAY, "", "-7"},

        // Dates, times and timestamps: 22007 for impossible values, 22008 for lost parts.
        {"LeapDayStruct", SQL_C_TYPE_DATE, Fixed(SQL_DATE_STRUCT{2016, 2, 29}), SQL_TYPE_DATE, "", "2016-02-29"},
        {"LeapDayStructCommonYear", SQL_C_TYPE_DATE, Fixed(SQL_DATE_STRUCT{2015, 2, 29}), SQL_TYPE_DATE, "22007",
         ""},
        {"DayZeroStruct", SQL_C_TYPE_DATE, Fixed(SQL_DATE_STRUCT{2016, 1, 0}), SQL_TYPE_DATE, "22007", ""},
        {"DateStructToTimestamp", SQL_C_TYPE_DATE, Fixed(SQL_DATE_STRUCT{2016, 2, 29}), SQL_TYPE_TIMESTAMP, "",
         "2016-02-29 00:00:00"},
        {"DateStructToChar", SQL_C_TYPE_DATE, Fixed(SQL_DATE_STRUCT{999, 1, 2}), SQL_VARCHAR, "", "0999-01-02"},
        {"TimeStructInvalid", SQL_C_TYPE_TIME, Fixed(SQL_TIME_STRUCT{24, 0, 0}), SQL_TYPE_TIME, "22007", ""},
        {"TimestampWithTimeToDate", SQL_C_TYPE_TIMESTAMP,
         Fixed(SQL_TIMESTAMP_STRUCT{2016, 2, 29, 10, 0, 0, 0}), SQL_TYPE_DATE, "22008", ""},
        {"MidnightToDate", SQL_C_TYPE_TIMESTAMP, Fixed(SQL_TIMESTAMP_STRUCT{2016, 2, 29, 0, 0, 0, 0}),
         SQL_TYPE_DATE, "", "2016-02-29"},
        {"TimestampFractionToTime", SQL_C_TYPE_TIMESTAMP, Fixed(SQL_TIMESTAMP_STRUCT{2016, 2, 29, 10, 0, 0, 5}),
         SQL_TYPE_TIME, "22008", ""},
        {"TimestampToTimestamp", SQL_C_TYPE_TIMESTAMP,
         Fixed(SQL_TIMESTAMP_STRUCT{2016, 2, 29, 23, 59, 59, 123000000}), SQL_TYPE_TIMESTAMP, "",
         "2016-02-29 23:59:59.123"},
        {"CharToDate", SQL_C_CHAR, Chars("2016-02-29"), SQL_TYPE_DATE, "", "2016-02-29"},
        {"CharImpossibleDate", SQL_C_CHAR, Chars("2016-02-30"), SQL_TYPE_DATE, "22007", ""},
        {"CharNotDate", SQL_C_CHAR, Chars("nope"), SQL_TYPE_DATE, "22018", ""},
        {"CharTimestampToDate", SQL_C_CHAR, Chars("2016-02-29 00:00:01"), SQL_TYPE_DATE, "22008", ""},
        {"WideCharToTimestamp", SQL_C_WCHAR, WideChars("2016-02-29 01:02:03.5", ENC_UTF16, true),
         SQL_TYPE_TIMESTAMP, "", "2016-02-29 01:02:03.5"},

        // Intervals.
        {"IntervalStruct", SQL_C_INTERVAL_DAY_TO_SECOND, Fixed(DaySecond(true, 3, 4, 5, 6, 500000)),
         SQL_INTERVAL_DAY_TO_SECOND, "", "-3 04:05:06.5"},
        {"IntervalStructToChar", SQL_C_INTERVAL_DAY_TO_SECOND, Fixed(DaySecond(false, 3, 4, 5, 6, 0)), SQL_VARCHAR,
         "", "3 04:05:06"},
        // Fields or fraction digits the target drops: 22015, as for a leading field too large.
        {"IntervalStructLosesSeconds", SQL_C_INTERVAL_DAY_TO_SECOND, Fixed(DaySecond(false, 3, 4, 5, 6, 0)),
         SQL_INTERVAL_DAY_TO_MINUTE, "22015", ""},
        {"IntervalStructLosesFractionDigits", SQL_C_INTERVAL_DAY_TO_SECOND, Fixed(DaySecond(false, 3, 4, 5, 6, 125000)),
         SQL_INTERVAL_DAY_TO_SECOND, "22015", "", ENC_UTF16, 2},
        {"CharIntervalLosesFractionDigits", SQL_C_CHAR, Chars("3 04:05:06.125"), SQL_INTERVAL_DAY_TO_SECOND, "22015",
         "", ENC_UTF16, 2},
        {"CharToInterval", SQL_C_CHAR, Chars("12:30"), SQL_INTERVAL_HOUR_TO_MINUTE, "", "12:30"},
        {"CharNotInterval", SQL_C_CHAR, Chars("12-30"), SQL_INTERVAL_HOUR_TO_MINUTE, "22018", ""},

        // Binary.
        {"HexToBinary", SQL_C_CHAR, Chars("DEad01"), SQL_VARBINARY, "", "DEAD01"},
        {"OddHexToBinary", SQL_C_CHAR, Chars("DEA"), SQL_VARBINARY, "22018", ""},
        {"NotHexToBinary", SQL_C_CHAR, Chars("XY"), SQL_VARBINARY, "22018", ""},
        {"BytesToBinary", SQL_C_BINARY, Chars(std::string("\0\x01", 2)), SQL_VARBINARY, "", "0001"},

        // GUIDs go into character data as their canonical text.
        {"GuidToVarchar", SQL_C_GUID, Fixed(kGuid), SQL_VARCHAR, "", "6f9619ff-8b86-d011-b42d-00c04fc964ff"},
        {"GuidToWchar", SQL_C_GUID, Fixed(kGuid), SQL_WCHAR, "", "6f9619ff-8b86-d011-b42d-00c04fc964ff"},
        // A GUID parameter's value is its canonical text, from SQLGUID or from text naming a GUID.
        {"GuidToGuid", SQL_C_GUID, Fixed(kGuid), SQL_GUID, "", "6f9619ff-8b86-d011-b42d-00c04fc964ff"},
        {"CharToGuid", SQL_C_CHAR, Chars(" 6F9619FF-8B86-D011-B42D-00C04FC964FF "), SQL_GUID, "",
         "6f9619ff-8b86-d011-b42d-00c04fc964ff"},
        {"WideCharToGuid", SQL_C_WCHAR, WideChars("6f9619ff-8b86-d011-b42d-00c04fc964ff", ENC_UTF16, true), SQL_GUID,
         "", "6f9619ff-8b86-d011-b42d-00c04fc964ff"},
        {"CharNotGuid", SQL_C_CHAR, Chars("6f9619ff-8b86"), SQL_GUID, "22018", ""},
    };
}

// The row's name becomes the end of the test's name, as in
// Matrix/CToSqlConversion.MakesValueAndState/CharToVarchar. Names therefore have to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Matrix, CToSqlConversion, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<CToSqlCase>& info) { return info.param.name; });

TEST(CToSqlMatrix, NullMakesNullValue)
{
    SqlTypeMetadata sqlMetadata(SQL_INTEGER, false);
    std::unique_ptr<SqlData> value = SqlDataFactory().CreateNewSqlData(&sqlMetadata);
    SqlCTypeMetadata cMetadata(SQL_C_SLONG, ENC_UTF16);
    // A real value behind the null flag, so that a converter which read the buffer anyway would
    // leave 5 instead of null.
    std::int32_t ignored = 5;
    SqlCData cData(&cMetadata, &ignored);
    cData.SetNull(true);
    auto converter = SqlConverterFactory().CreateNewCToSqlConverter(cData, *value, nullptr);
    EXPECT_EQ(converter->Convert(cData, *value), nullptr);
    EXPECT_TRUE(value->IsNull());
}

// The C struct has no date, so the expected date depends on the day of the run and the test cannot
// compare the whole text.
TEST(CToSqlMatrix, TimeStructToTimestampTakesToday)
{
    SqlTypeMetadata sqlMetadata(SQL_TYPE_TIMESTAMP, false);
    std::unique_ptr<SqlData> value = SqlDataFactory().CreateNewSqlData(&sqlMetadata);
    SqlCTypeMetadata cMetadata(SQL_C_TYPE_TIME, ENC_UTF16);
    SQL_TIME_STRUCT time{10, 20, 30};
    SqlCData cData(&cMetadata, &time);
    auto converter = SqlConverterFactory().CreateNewCToSqlConverter(cData, *value, nullptr);
    EXPECT_EQ(converter->Convert(cData, *value), nullptr);
    std::string rendered = RenderSql(*value);
    // The date as YYYY-MM-DD takes ten characters, so the rest from index 10 is the time with the
    // space before it.
    EXPECT_EQ(rendered.substr(10), " 10:20:30");
    // Rules out a fixed 1900 base date; the actual day is not compared.
    EXPECT_NE(rendered.substr(0, 4), "1900");
}

// The factory refuses a pair by returning no converter, before any data is converted.
TEST(CToSqlMatrix, RefusesPairsOdbcDoesNotDefine)
{
    auto refuses = [](std::int16_t cType, std::int16_t sqlType) {
        SqlTypeMetadata sqlMetadata(sqlType, false);
        std::unique_ptr<SqlData> value = SqlDataFactory().CreateNewSqlData(&sqlMetadata);
        SqlCTypeMetadata cMetadata(cType, ENC_UTF16);
        // No buffer is needed, since Convert is not called here.
        SqlCData cData(&cMetadata, nullptr);
        return !SqlConverterFactory().CreateNewCToSqlConverter(cData, *value, nullptr);
    };
    EXPECT_TRUE(refuses(SQL_C_TYPE_DATE, SQL_TYPE_TIME));
    EXPECT_TRUE(refuses(SQL_C_TYPE_TIME, SQL_TYPE_DATE));
    EXPECT_TRUE(refuses(SQL_C_SLONG, SQL_TYPE_DATE));
    EXPECT_TRUE(refuses(SQL_C_DOUBLE, SQL_INTERVAL_SECOND));
    // Year-month and day-time intervals do not convert into each other, as a month has no fixed
    // number of days.
    EXPECT_TRUE(refuses(SQL_C_INTERVAL_YEAR, SQL_INTERVAL_DAY));
    // The counterpart that must be accepted: an interval of a single field is one number. It also
    // shows that the helper does not report a refusal for every pair.
    EXPECT_FALSE(refuses(SQL_C_INTERVAL_DAY, SQL_INTEGER));
    // The GUID targets that do work, character types and SQL_GUID itself, are rows of the matrix
    // above. The type is added to the message because the loop shares one expectation.
    for (std::int16_t sqlType : {SQL_VARBINARY, SQL_INTEGER, SQL_NUMERIC, SQL_DOUBLE, SQL_BIT, SQL_TYPE_TIMESTAMP,
                                 SQL_INTERVAL_DAY}) {
        EXPECT_TRUE(refuses(SQL_C_GUID, sqlType)) << sqlType;
    }
}

}  // namespace
