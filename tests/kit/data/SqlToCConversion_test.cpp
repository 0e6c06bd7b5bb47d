// The SQL-to-C conversion matrix, case by case: what lands in the application
// buffer, the length reported and the SQLSTATE.

#include "ConversionTestValues.h"

#include "SqlConverterFactory.h"
#include "SqlDataFactory.h"

#include <gtest/gtest.h>

#include "TDWDate.h"
#include "TDWInterval.h"
#include "TDWTime.h"
#include "TDWTimestamp.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace Kit;
using namespace KitDataTest;

namespace {

// Makes the test skip SetCapacity, so the metadata keeps the capacity it was constructed with. As
// a negative number it cannot be mistaken for a real capacity.
constexpr std::int64_t OWN_SIZE = -1;    // the C type's own size as capacity
// Switches off the length comparison alone; the state and the rendered buffer are still compared.
constexpr std::int64_t ANY_LENGTH = -99; // the converted length is not checked

// One row of the matrix, filled by position. The members with defaults stand last so that a row
// can stop after the length; a member added further up would shift the values of every row.
struct SqlToCCase {
    const char* name;
    std::int16_t sqlType;
    SqlSetter value;
    std::int16_t cType;
    std::int64_t capacity;
    // Warnings such as 01004 and 01S07 still deliver a value, while the 22xxx states are errors.
    const char* state;     // "" for plain success
    const char* rendered;  // the buffer afterwards; not checked after an error
    // In bytes, without the terminator, and for character and binary data before any cut: "hello"
    // cut to "hell" still reports 5, and in UTF-16 the whole text counts 10. Rows that expect an
    // error write 0 here, which is not compared.
    std::int64_t length;   // the converted length
    EncodingType encoding = ENC_UTF16;
    std::int16_t precision = 0;  // SQL_C_NUMERIC precision, or interval leading precision
    std::int16_t scale = 0;      // SQL_C_NUMERIC scale, or interval seconds precision
    // A value other than 0 is set as the precision too, because an interval takes its number of
    // fraction digits from there.
    std::int16_t sqlScale = 0;   // scale (or fractional precision) of the SQL value
};

// GoogleTest prints a parameter through this operator when a case fails; without it the message
// would show the raw bytes of the structure.
std::ostream& operator<<(std::ostream& out, const SqlToCCase& c)
{
    return out << c.name;
}

class SqlToCConversion : public testing::TestWithParam<SqlToCCase> {};

// Runs one row in the order a driver would: describe the SQL type, create and fill the value,
// describe the C type, bind the buffer, get a converter, convert. The metadata objects are locals
// declared before the value and the SqlCData that point to them, so they are destroyed after them.
TEST_P(SqlToCConversion, DeliversValueLengthAndState)
{
    const SqlToCCase& c = GetParam();
    SqlTypeMetadata sqlMetadata(c.sqlType, false);
    // Exact numerics and intervals get their scale even when it is 0; other types are touched only
    // when the row asks for a scale.
    if (sqlMetadata.IsExactNumericType() || sqlMetadata.IsIntervalType() || c.sqlScale != 0) {
        sqlMetadata.SetScale(c.sqlScale);
        if (c.sqlScale != 0) {
            sqlMetadata.SetPrecision(c.sqlScale);
        }
    }
    std::unique_ptr<SqlData> sqlData = SqlDataFactory().CreateNewSqlData(&sqlMetadata);
    ASSERT_TRUE(sqlData);
    // Runs after the metadata is complete, since the setters write for the type they find:
    // Interval reads it to place its fields.
    c.value(*sqlData);

    SqlCTypeMetadata cMetadata(c.cType, c.encoding);
    if (c.capacity != OWN_SIZE) {
        cMetadata.SetCapacity(c.capacity);
    }
    // A SQL_C_NUMERIC row passes both numbers on even when they are 0, because a scale of 0 is a
    // real request: 2.5 becomes 3 there.
    if (cMetadata.IsExactNumericType()) {
        cMetadata.SetPrecision(c.precision);
        cMetadata.SetScale(c.scale);
    } else if (cMetadata.IsIntervalType() && c.precision != 0) {
        // A row with precision 0 keeps the default leading precision, which ODBC sets at two
        // digits. That is why 100 days into SQL_C_INTERVAL_DAY ends in 22015 without a precision
        // in the row.
        cMetadata.SetIntervalPrecision(c.precision);
        cMetadata.SetSecondsPrecision(c.scale);
    }
    // The filling is neither zero nor a digit, so a terminator that was not written shows up as
    // extra characters in the rendered text. The 64 bytes exceed every capacity in the table, the
    // largest being 40, and every fixed C structure in it.
    std::vector<char> buffer(64, '\x7f');
    SqlCData cData(&cMetadata, buffer.data());

    // The factory is a temporary that ends with this statement, so the converter has to work
    // without it.
    std::unique_ptr<ISqlToCConverter> converter =
        SqlConverterFactory().CreateNewSqlToCConverter(*sqlData, cData, nullptr);
    ASSERT_TRUE(converter) << "no conversion";
    ConversionResultPtr result = converter->Convert(*sqlData, cData);

    // A null result stands for plain success and compares as the empty state. Wrapping the
    // expected state in std::string makes this a comparison of characters, not of pointers.
    EXPECT_EQ(result ? result->GetSqlState() : "", std::string(c.state));
    // After an error the buffer may hold anything, so text and length are compared only for
    // success and warnings.
    if (!result || result->IsWarning()) {
        EXPECT_EQ(RenderC(cData, buffer.data()), c.rendered);
        if (c.length != ANY_LENGTH) {
            EXPECT_EQ(cData.GetConvertedLength(), c.length);
        }
    }
}

// Capacities are in bytes and include the terminator. "hello" needs 6 as SQL_C_CHAR; with 5 it
// arrives as "hell" with 01004. A wide buffer of 5 bytes holds two whole UTF-16 units, one of them
// the terminator, so only "h" fits. In UTF-8 the cut goes by bytes and may leave the first byte of
// a character, as it does with capacity 3 for the two-byte second letter of the sample word.
std::vector<SqlToCCase> Cases()
{
    // Numbers and dates are cut only where the value survives. "12.345" in 3 bytes gives "12" with
    // 01004, but in 2 bytes it loses a whole digit and fails with 22003. A timestamp needs 20
    // bytes for its 19 characters up to the seconds; with 19 it fails. Integer targets cut the
    // fraction, 2.7 to 2, whereas SQL_C_NUMERIC rounds half away from zero: 99.995 at scale 2
    // becomes 100.00, five digits where precision 4 allows four, hence 22003.
    return {
        // Character data into narrow buffers: NUL termination and byte lengths.
        {"VarcharFits", SQL_VARCHAR, Text("hello"), SQL_C_CHAR, 6, "", "hello", 5},
        {"VarcharOneByteShort", SQL_VARCHAR, Text("hello"), SQL_C_CHAR, 5, "01004", "hell", 5},
        {"VarcharIntoOneByte", SQL_VARCHAR, Text("hello"), SQL_C_CHAR, 1, "01004", "", 5},
        {"EmptyVarchar", SQL_VARCHAR, Text(""), SQL_C_CHAR, 1, "", "", 0},
        {"Utf8CutByBytes", SQL_VARCHAR, Text("h\xC3\xA9llo"), SQL_C_CHAR, 3, "01004", "h\xC3", 6},
        {"BinaryZeroBytesKept", SQL_VARBINARY, Bytes({0x00, 0x41}), SQL_C_BINARY, 2, "", "0041", 2},

        // Character data into wide buffers: lengths in bytes of the buffer's encoding.
        {"WideUtf16Fits", SQL_WVARCHAR, Text("h\xC3\xA9llo"), SQL_C_WCHAR, 12, "", "h\xC3\xA9llo", 10},
        {"WideUtf16OneUnitShort", SQL_WVARCHAR, Text("h\xC3\xA9llo"), SQL_C_WCHAR, 10, "01004", "h\xC3\xA9ll", 10},
        {"WideUtf16OddCapacity", SQL_WVARCHAR, Text("hello"), SQL_C_WCHAR, 5, "01004", "h", 10},
        // the buffer is filled, the first half of a pair included (shown as U+FFFD)
        {"WideUtf16PairSplit", SQL_WVARCHAR, Text("a\xF0\x9F\x98\x80" "b"), SQL_C_WCHAR, 6, "01004",
         "a\xEF\xBF\xBD", 8},
        {"WideUtf32Fits", SQL_WVARCHAR, Text("h\xC3\xA9llo"), SQL_C_WCHAR, 24, "", "h\xC3\xA9llo", 20, ENC_UTF32},
        {"WideUtf32Short", SQL_WVARCHAR, Text("h\xC3\xA9llo"), SQL_C_WCHAR, 20, "01004", "h\xC3\xA9ll", 20,
         ENC_UTF32},
        {"WideUtf32Emoji", SQL_VARCHAR, Text("\xF0\x9F\x98\x80"), SQL_C_WCHAR, 8, "", "\xF0\x9F\x98\x80", 4, ENC_UTF32},
        {"BadUtf8Replaced", SQL_VARCHAR, Text("a\xFF" "b"), SQL_C_WCHAR, 8, "", "a\xEF\xBF\xBD" "b", 6},
        {"AsciiRunCutBeforeWideChar", SQL_VARCHAR, Text("hello\xC3\xA9"), SQL_C_WCHAR, 6, "01004", "he", 12},
        {"AsciiUtf32Short", SQL_VARCHAR, Text("hello"), SQL_C_WCHAR, 16, "01004", "hel", 20, ENC_UTF32},

        // Numbers as text: whole digits must fit (22003), a fraction may be cut (01004).
        {"IntegerText", SQL_INTEGER, Integer(-123), SQL_C_CHAR, 5, "", "-123", 4},
        {"IntegerTextNoRoom", SQL_INTEGER, Integer(-123), SQL_C_CHAR, 4, "22003", "", 0},
        {"NumericKeepsScale", SQL_NUMERIC, Numeric("12.50"), SQL_C_CHAR, 10, "", "12.50", 5, ENC_UTF16, 0, 0, 2},
        {"NumericFractionCut", SQL_NUMERIC, Numeric("12.345"), SQL_C_CHAR, 3, "01004", "12", 6, ENC_UTF16, 0, 0,
         3},
        {"NumericWholeDigitsCut", SQL_NUMERIC, Numeric("12.345"), SQL_C_CHAR, 2, "22003", "", 0, ENC_UTF16, 0, 0,
         3},
        {"DoubleShortestText", SQL_DOUBLE, Real(0.1), SQL_C_CHAR, 10, "", "0.1", 3},
        {"IntegerWideText", SQL_BIGINT, Integer(42), SQL_C_WCHAR, 6, "", "42", 4},
        {"IntegerWideNoRoom", SQL_BIGINT, Integer(42), SQL_C_WCHAR, 4, "22003", "", 0},
        {"BitText", SQL_BIT, Integer(1), SQL_C_CHAR, 2, "", "1", 1},

        // Text into numbers: 22018 for non-numbers, 01S07 for lost fractions.
        {"TextToLong", SQL_VARCHAR, Text(" 42 "), SQL_C_SLONG, OWN_SIZE, "", "42", 4},
        {"TextNotNumber", SQL_VARCHAR, Text("4x"), SQL_C_SLONG, OWN_SIZE, "22018", "", 0},
        {"TextFractionToLong", SQL_VARCHAR, Text("1.5"), SQL_C_SLONG, OWN_SIZE, "01S07", "1", 4},
        {"TextNegativeFractionToLong", SQL_VARCHAR, Text("-2.99"), SQL_C_SLONG, OWN_SIZE, "01S07", "-2", 4},
        {"TextExponentToLong", SQL_VARCHAR, Text("1e3"), SQL_C_SLONG, OWN_SIZE, "", "1000", 4},
        {"TextNegativeToUnsigned", SQL_VARCHAR, Text("-1"), SQL_C_ULONG, OWN_SIZE, "22003", "", 0},
        {"TextSmallNegativeToUnsigned", SQL_VARCHAR, Text("-0.5"), SQL_C_ULONG, OWN_SIZE, "01S07", "0", 4},
        {"TextPastTinyint", SQL_VARCHAR, Text("128"), SQL_C_STINYINT, OWN_SIZE, "22003", "", 0},
        {"TextPastBigint", SQL_VARCHAR, Text("9223372036854775808"), SQL_C_SBIGINT, OWN_SIZE, "22003", "", 0},
        {"TextLargestUbigint", SQL_VARCHAR, Text("18446744073709551615"), SQL_C_UBIGINT, OWN_SIZE, "",
         "18446744073709551615", 8},
        {"TextBitFraction", SQL_VARCHAR, Text("1.5"), SQL_C_BIT, OWN_SIZE, "01S07", "1", 1},
        {"TextBitTwo", SQL_VARCHAR, Text("2"), SQL_C_BIT, OWN_SIZE, "22003", "", 0},
        {"TextBitNegative", SQL_VARCHAR, Text("-0.5"), SQL_C_BIT, OWN_SIZE, "22003", "", 0},
        {"TextToDouble", SQL_WVARCHAR, Text("-2.5e-3"), SQL_C_DOUBLE, OWN_SIZE, "", "-0.0025000000000000001", 8},

        // Integers and reals into C numbers.
        {"NegativeToUnsigned", SQL_INTEGER, Integer(-5), SQL_C_ULONG, OWN_SIZE, "22003", "", 0},
        {"SmallintPastTinyint", SQL_SMALLINT, Integer(300), SQL_C_STINYINT, OWN_SIZE, "22003", "", 0},
        {"SmallintToUtinyint", SQL_SMALLINT, Integer(255), SQL_C_UTINYINT, OWN_SIZE, "", "255", 1},
        {"BigintToLong", SQL_BIGINT, Integer(-2147483648LL), SQL_C_SLONG, OWN_SIZE, "", "-2147483648", 4},
        {"BigintPastLong", SQL_BIGINT, Integer(2147483648LL), SQL_C_SLONG, OWN_SIZE, "22003", "", 0},
        {"IntegerToDouble", SQL_INTEGER, Integer(7), SQL_C_DOUBLE, OWN_SIZE, "", "7", 8},
        {"IntegerToBitTwo", SQL_INTEGER, Integer(2), SQL_C_BIT, OWN_SIZE, "22003", "", 0},
        {"DoubleFractionToLong", SQL_DOUBLE, Real(2.7), SQL_C_SLONG, OWN_SIZE, "01S07", "2", 4},
        {"DoubleNegativeFractionToShort", SQL_DOUBLE, Real(-2.7), SQL_C_SSHORT, OWN_SIZE, "01S07", "-2", 2},
        {"DoublePastBigint", SQL_DOUBLE, Real(1e20), SQL_C_SBIGINT, OWN_SIZE, "22003", "", 0},
        {"DoublePastFloat", SQL_DOUBLE, Real(1e300), SQL_C_FLOAT, OWN_SIZE, "22003", "", 0},
        {"DoubleToFloat", SQL_DOUBLE, Real(0.5), SQL_C_FLOAT, OWN_SIZE, "", "0.5", 4},
        {"DoubleToDouble", SQL_DOUBLE, Real(-2.5), SQL_C_DOUBLE, OWN_SIZE, "", "-2.5", 8},
        {"FloatToDouble", SQL_FLOAT, Real(0.1), SQL_C_DOUBLE, OWN_SIZE, "", "0.10000000000000001", 8},
        {"RealToDouble", SQL_REAL, Real(0.1), SQL_C_DOUBLE, OWN_SIZE, "", "0.10000000149011612", 8},
        {"NumericFractionToLong", SQL_NUMERIC, Numeric("123.45"), SQL_C_SLONG, OWN_SIZE, "01S07", "123", 4},
        {"NumericToDouble", SQL_DECIMAL, Numeric("-0.25"), SQL_C_DOUBLE, OWN_SIZE, "", "-0.25", 8},

        // SQL_C_NUMERIC: rounding half away from zero to the scale, precision limits.
        {"NumericRoundsUp", SQL_VARCHAR, Text("123.455"), SQL_C_NUMERIC, OWN_SIZE, "01S07", "p10:123.46",
         sizeof(SQL_NUMERIC_STRUCT), ENC_UTF16, 10, 2},
        {"NumericRoundsDown", SQL_NUMERIC, Numeric("123.454"), SQL_C_NUMERIC, OWN_SIZE, "01S07", "p10:123.45",
         sizeof(SQL_NUMERIC_STRUCT), ENC_UTF16, 10, 2},
        {"NumericNegativeRoundsAway", SQL_NUMERIC, Numeric("-0.005"), SQL_C_NUMERIC, OWN_SIZE, "01S07",
         "p10:-0.01", sizeof(SQL_NUMERIC_STRUCT), ENC_UTF16, 10, 2},
        {"NumericTinyFractionToZero", SQL_NUMERIC, Numeric("0.004"), SQL_C_NUMERIC, OWN_SIZE, "01S07",
         "p10:0.00", sizeof(SQL_NUMERIC_STRUCT), ENC_UTF16, 10, 2},
        {"NumericRoundingCarriesPastPrecision", SQL_NUMERIC, Numeric("99.995"), SQL_C_NUMERIC, OWN_SIZE, "22003",
         "", 0, ENC_UTF16, 4, 2},
        {"NumericExact", SQL_NUMERIC, Numeric("-12345678901234567890.5"), SQL_C_NUMERIC, OWN_SIZE, "",
         "p38:-12345678901234567890.5", sizeof(SQL_NUMERIC_STRUCT), ENC_UTF16, 38, 1},
        {"IntegerToNumeric", SQL_BIGINT, Integer(-42), SQL_C_NUMERIC, OWN_SIZE, "", "p5:-42.00",
         sizeof(SQL_NUMERIC_STRUCT), ENC_UTF16, 5, 2},
        {"DoubleToNumeric", SQL_DOUBLE, Real(2.5), SQL_C_NUMERIC, OWN_SIZE, "01S07", "p5:3", sizeof(SQL_NUMERIC_STRUCT),
         ENC_UTF16, 5, 0},

        // Dates, times and timestamps from text: 22018 for shapes, 22007 for values.
        {"LeapDay", SQL_VARCHAR, Text("2016-02-29"), SQL_C_TYPE_DATE, OWN_SIZE, "", "2016-02-29", 6},
        {"LeapDayInCommonYear", SQL_VARCHAR, Text("2015-02-29"), SQL_C_TYPE_DATE, OWN_SIZE, "22007", "", 0},
        {"LeapDayInCentury", SQL_VARCHAR, Text("1900-02-29"), SQL_C_TYPE_DATE, OWN_SIZE, "22007", "", 0},
        {"LeapDayInFourthCentury", SQL_VARCHAR, Text("2000-02-29"), SQL_C_TYPE_DATE, OWN_SIZE, "", "2000-02-29", 6},
        {"ThirtiethOfFebruary", SQL_VARCHAR, Text("2016-02-30"), SQL_C_TYPE_DATE, OWN_SIZE, "22007", "", 0},
        {"MonthThirteen", SQL_VARCHAR, Text("2016-13-01"), SQL_C_TYPE_DATE, OWN_SIZE, "22007", "", 0},
        {"DateNotALiteral", SQL_VARCHAR, Text("yesterday"), SQL_C_TYPE_DATE, OWN_SIZE, "22018", "", 0},
        {"TimeTextToDate", SQL_VARCHAR, Text("10:00:00"), SQL_C_TYPE_DATE, OWN_SIZE, "22018", "", 0},
        {"TimestampTextToDate", SQL_VARCHAR, Text("2016-02-29 10:00:00"), SQL_C_TYPE_DATE, OWN_SIZE, "01S07",
         "2016-02-29", 6},
        {"MidnightTextToDate", SQL_VARCHAR, Text("2016-02-29 00:00:00"), SQL_C_TYPE_DATE, OWN_SIZE, "",
         "2016-02-29", 6},
        {"TimeText", SQL_VARCHAR, Text("12:30:45"), SQL_C_TYPE_TIME, OWN_SIZE, "", "12:30:45", 6},
        {"TimeTextFraction", SQL_VARCHAR, Text("12:30:45.5"), SQL_C_TYPE_TIME, OWN_SIZE, "01S07", "12:30:45", 6},
        {"HourTwentyFive", SQL_VARCHAR, Text("25:00:00"), SQL_C_TYPE_TIME, OWN_SIZE, "22007", "", 0},
        {"TimestampNanoseconds", SQL_VARCHAR, Text("2016-02-29 12:30:45.123456789"), SQL_C_TYPE_TIMESTAMP,
         OWN_SIZE, "", "2016-02-29 12:30:45.123456789", 16},
        {"TimestampPastNanoseconds", SQL_VARCHAR, Text("2016-02-29 12:30:45.1234567891"), SQL_C_TYPE_TIMESTAMP,
         OWN_SIZE, "01S07", "2016-02-29 12:30:45.123456789", 16},
        {"DateTextToTimestamp", SQL_VARCHAR, Text("2016-02-29"), SQL_C_TYPE_TIMESTAMP, OWN_SIZE, "",
         "2016-02-29 00:00:00.000000000", 16},

        // Typed dates, times and timestamps.
        {"DateToChar", SQL_TYPE_DATE, Date(2000, 2, 29), SQL_C_CHAR, 11, "", "2000-02-29", 10},
        {"DateToCharNoRoom", SQL_TYPE_DATE, Date(2000, 2, 29), SQL_C_CHAR, 10, "22003", "", 0},
        {"TimestampToCharFractionCut", SQL_TYPE_TIMESTAMP, Timestamp(2016, 2, 29, 12, 30, 45, 500000000),
         SQL_C_CHAR, 20, "01004", "2016-02-29 12:30:45", 21},
        {"TimestampToCharNoRoom", SQL_TYPE_TIMESTAMP, Timestamp(2016, 2, 29, 12, 30, 45, 500000000), SQL_C_CHAR,
         19, "22003", "", 0},
        {"TimestampToChar", SQL_TYPE_TIMESTAMP, Timestamp(2016, 2, 29, 12, 30, 45, 500000000), SQL_C_CHAR, 30, "",
         "2016-02-29 12:30:45.5", 21},
        {"TimestampToWideChar", SQL_TYPE_TIMESTAMP, Timestamp(2016, 2, 29, 1, 2, 3), SQL_C_WCHAR, 40, "",
         "2016-02-29 01:02:03", 38},
        {"TimestampToDate", SQL_TYPE_TIMESTAMP, Timestamp(2016, 2, 29, 12, 0, 0), SQL_C_TYPE_DATE, OWN_SIZE,
         "01S07", "2016-02-29", 6},
        {"TimestampToTime", SQL_TYPE_TIMESTAMP, Timestamp(2016, 2, 29, 12, 0, 0, 1000), SQL_C_TYPE_TIME, OWN_SIZE,
         "01S07", "12:00:00", 6},
        {"DateToTimestamp", SQL_TYPE_DATE, Date(2016, 2, 29), SQL_C_TYPE_TIMESTAMP, OWN_SIZE, "",
         "2016-02-29 00:00:00.000000000", 16},
        {"TimeToChar", SQL_TYPE_TIME, Time(23, 59, 59), SQL_C_CHAR, 9, "", "23:59:59", 8},
        {"InvalidStoredDate", SQL_TYPE_DATE, Date(2015, 2, 29), SQL_C_TYPE_DATE, OWN_SIZE, "22007", "", 0},

        // Intervals.
        {"IntervalToChar", SQL_INTERVAL_DAY_TO_SECOND, Interval(true, 3, 4, 5, 6, 500000000), SQL_C_CHAR, 20, "",
         "-3 04:05:06.5", 13, ENC_UTF16, 0, 0, 6},
        {"IntervalToCharFractionCut", SQL_INTERVAL_DAY_TO_SECOND, Interval(false, 3, 4, 5, 6, 500000000),
         SQL_C_CHAR, 11, "01004", "3 04:05:06", 12, ENC_UTF16, 0, 0, 6},
        {"IntervalToCharNoRoom", SQL_INTERVAL_DAY_TO_SECOND, Interval(false, 3, 4, 5, 6), SQL_C_CHAR, 10, "22003",
         "", 0, ENC_UTF16, 0, 0, 6},
        {"IntervalSame", SQL_INTERVAL_DAY_TO_SECOND, Interval(false, 3, 4, 5, 6, 500000000),
         SQL_C_INTERVAL_DAY_TO_SECOND, OWN_SIZE, "", "3 4:5:6.500000", sizeof(SQL_INTERVAL_STRUCT), ENC_UTF16, 9,
         6, 6},
        {"IntervalTrailingFieldsDropped", SQL_INTERVAL_DAY_TO_SECOND, Interval(false, 3, 4, 5, 6),
         SQL_C_INTERVAL_DAY_TO_HOUR, OWN_SIZE, "01S07", "3 4:0:0.0", sizeof(SQL_INTERVAL_STRUCT), ENC_UTF16, 9, 6,
         6},
        {"IntervalLeadingPrecisionTooSmall", SQL_INTERVAL_DAY, Interval(false, 100), SQL_C_INTERVAL_DAY, OWN_SIZE,
         "22015", "", 0},
        {"IntervalHoursAsMinutes", SQL_INTERVAL_HOUR, Interval(false, 2), SQL_C_INTERVAL_MINUTE, OWN_SIZE, "",
         "0 0:120:0.0", sizeof(SQL_INTERVAL_STRUCT), ENC_UTF16, 3, 6},
        {"IntervalYearMonthText", SQL_VARCHAR, Text("-1-02"), SQL_C_INTERVAL_YEAR_TO_MONTH, OWN_SIZE, "", "-1-2",
         sizeof(SQL_INTERVAL_STRUCT)},
        {"IntervalNotText", SQL_VARCHAR, Text("abc"), SQL_C_INTERVAL_DAY, OWN_SIZE, "22018", "", 0},
        {"IntervalYearToLong", SQL_INTERVAL_YEAR, Interval(true, 5), SQL_C_SLONG, OWN_SIZE, "", "-5", 4},
        {"NumericToIntervalSecond", SQL_NUMERIC, Numeric("1.5"), SQL_C_INTERVAL_SECOND, OWN_SIZE, "",
         "0 0:0:1.500000", sizeof(SQL_INTERVAL_STRUCT), ENC_UTF16, 2, 6, 1},

        // Binary data.
        {"BinaryToHex", SQL_VARBINARY, Bytes({0xDE, 0xAD}), SQL_C_CHAR, 5, "", "DEAD", 4},
        {"BinaryToHexCut", SQL_VARBINARY, Bytes({0xDE, 0xAD}), SQL_C_CHAR, 4, "01004", "DEA", 4},
        {"BinaryToWideHex", SQL_BINARY, Bytes({0x01}), SQL_C_WCHAR, 6, "", "01", 4},
        {"BinaryCut", SQL_VARBINARY, Bytes({0xDE, 0xAD}), SQL_C_BINARY, 1, "01004", "DE", 2},
        {"IntegerBytesNoRoom", SQL_INTEGER, Integer(1), SQL_C_BINARY, 2, "22003", "", 0},
        {"IntegerBytes", SQL_INTEGER, Integer(1), SQL_C_BINARY, 4, "", "01000000", 4},

        // GUIDs from their text in character data (either case, blanks around it); 22018 for others.
        {"GuidText", SQL_VARCHAR, Text("6F9619FF-8B86-D011-B42D-00C04FC964ff"), SQL_C_GUID, OWN_SIZE, "",
         "6F9619FF 8B86 D011 B42D00C04FC964FF", 16},
        {"GuidInPaddedChar", SQL_CHAR, Text("6f9619ff-8b86-d011-b42d-00c04fc964ff    "), SQL_C_GUID, OWN_SIZE, "",
         "6F9619FF 8B86 D011 B42D00C04FC964FF", 16},
        {"GuidWideText", SQL_WLONGVARCHAR, Text("00000000-0000-0000-0000-000000000001"), SQL_C_GUID, OWN_SIZE, "",
         "00000000 0000 0000 0000000000000001", 16},
        {"GuidTooShort", SQL_VARCHAR, Text("6f9619ff-8b86-d011-b42d-00c04fc964f"), SQL_C_GUID, OWN_SIZE, "22018",
         "", 0},
        {"GuidDashMoved", SQL_VARCHAR, Text("6f9619ff8-b86-d011-b42d-00c04fc964ff"), SQL_C_GUID, OWN_SIZE, "22018",
         "", 0},
        {"GuidNotHex", SQL_VARCHAR, Text("6f9619ff-8b86-d011-b42d-00c04fc964fg"), SQL_C_GUID, OWN_SIZE, "22018", "",
         0},
        {"GuidSigned", SQL_VARCHAR, Text("6f9619ff-8b86-d011-b42d-+0c04fc964ff"), SQL_C_GUID, OWN_SIZE, "22018", "",
         0},
    };
}

// The last argument names each test after its row. GoogleTest requires these names to be unique
// and made of letters, digits and underscores, so a new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Matrix, SqlToCConversion, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<SqlToCCase>& info) { return info.param.name; });

// Asks only whether the matrix has a converter for the pair. The metadata, the value and the
// SqlCData end with this call, so callers test the returned pointer for null and do not convert
// with it. The buffer can be null because nothing is converted.
std::unique_ptr<ISqlToCConverter> ConverterFor(std::int16_t sqlType, std::int16_t cType)
{
    SqlTypeMetadata sqlMetadata(sqlType, false);
    SqlCTypeMetadata cMetadata(cType, ENC_UTF16);
    std::unique_ptr<SqlData> sqlData = SqlDataFactory().CreateNewSqlData(&sqlMetadata);
    SqlCData cData(&cMetadata, nullptr);
    return SqlConverterFactory().CreateNewSqlToCConverter(*sqlData, cData, nullptr);
}

TEST(SqlToCMatrix, RefusesPairsOdbcDoesNotDefine)
{
    // A missing pair shows as a null converter when the factory is asked, before any value is
    // read.
    EXPECT_FALSE(ConverterFor(SQL_TYPE_DATE, SQL_C_SLONG));
    EXPECT_FALSE(ConverterFor(SQL_TYPE_TIME, SQL_C_TYPE_DATE));
    EXPECT_FALSE(ConverterFor(SQL_TYPE_DATE, SQL_C_TYPE_TIME));
    EXPECT_FALSE(ConverterFor(SQL_VARBINARY, SQL_C_SLONG));
    // An interval of several fields has no single number to give; SQL_INTERVAL_DAY below has one
    // field and is accepted.
    EXPECT_FALSE(ConverterFor(SQL_INTERVAL_DAY_TO_SECOND, SQL_C_SLONG));
    // Years and days belong to different interval classes, and a year has no fixed number of days.
    EXPECT_FALSE(ConverterFor(SQL_INTERVAL_YEAR, SQL_C_INTERVAL_DAY));
    // Intervals are taken from exact numerics, as the row from SQL_NUMERIC to
    // SQL_C_INTERVAL_SECOND shows, but not from approximate ones.
    EXPECT_FALSE(ConverterFor(SQL_DOUBLE, SQL_C_INTERVAL_SECOND));
    EXPECT_TRUE(ConverterFor(SQL_INTERVAL_DAY, SQL_C_SLONG));
    // Only character data converts to a GUID, through its text form. The list takes one or more
    // types from the binary, numeric, bit, date and interval groups.
    for (std::int16_t sqlType : {SQL_VARBINARY, SQL_INTEGER, SQL_NUMERIC, SQL_DOUBLE, SQL_BIT, SQL_TYPE_DATE,
                                 SQL_TYPE_TIMESTAMP, SQL_INTERVAL_DAY_TO_SECOND}) {
        EXPECT_FALSE(ConverterFor(sqlType, SQL_C_GUID)) << sqlType;
    }
}

// One converter per column serves every row; nothing of a row stays behind.
TEST(SqlToCMatrix, OneConverterServesManyCellsAndNulls)
{
    SqlTypeMetadata sqlMetadata(SQL_INTEGER, false);
    SqlCTypeMetadata cMetadata(SQL_C_CHAR, ENC_UTF16);
    // Room for the longest text of the loop, "-100000", with its terminator.
    cMetadata.SetCapacity(16);
    std::unique_ptr<SqlData> cell = SqlDataFactory().CreateNewSqlData(&sqlMetadata);
    char buffer[16];
    SqlCData cData(&cMetadata, buffer);
    std::unique_ptr<ISqlToCConverter> converter = SqlConverterFactory().CreateNewSqlToCConverter(*cell, cData, nullptr);

    // The values go from short to long to short again. After "-100000" the text "0" comes out
    // right only if the converter terminates it, because the older characters are still in the
    // buffer.
    for (std::int64_t value : {7, -100000, 0}) {
        // Clears the null flag by hand, so that each round starts from a value that is not null
        // whatever the round before left.
        cell->SetNull(false);
        Integer(value)(*cell);
        EXPECT_EQ(converter->Convert(*cell, cData), nullptr);
        EXPECT_FALSE(cData.IsNull());
        // Reads up to the first zero byte, so leftovers of a longer earlier value would make the
        // texts differ.
        EXPECT_EQ(std::string(buffer), std::to_string(value));
    }
    // A null value is no error: the result stays null, and the SqlCData carries the news to the
    // caller. The flag was false after each round above, so it must have been set by this
    // conversion.
    cell->SetNull(true);
    EXPECT_EQ(converter->Convert(*cell, cData), nullptr);
    EXPECT_TRUE(cData.IsNull());
}

// Without a buffer only the length is reported, as SQLGetData with a null
// target or a zero-length probe expects.
TEST(SqlToCMatrix, LengthOnlyWithoutBuffer)
{
    SqlTypeMetadata sqlMetadata(SQL_WVARCHAR, false);
    SqlCTypeMetadata cMetadata(SQL_C_WCHAR, ENC_UTF32);
    std::unique_ptr<SqlData> cell = SqlDataFactory().CreateNewSqlData(&sqlMetadata);
    Text("h\xC3\xA9llo")(*cell);
    // The null pointer is what marks a request for the length alone; no capacity is set either.
    SqlCData cData(&cMetadata, nullptr);
    std::unique_ptr<ISqlToCConverter> converter = SqlConverterFactory().CreateNewSqlToCConverter(*cell, cData, nullptr);
    EXPECT_EQ(converter->Convert(*cell, cData), nullptr);
    // The text is 6 bytes of UTF-8 but 5 characters, and each takes 4 bytes in UTF-32, which makes
    // 20. The terminator is not counted.
    EXPECT_EQ(cData.GetConvertedLength(), 20);
}

// A driver may keep more fraction digits than the column's precision, as a server wrote them
// (".2000009" at precision 6): the digits beyond the precision are cut, with 01S07 when one of
// them was not 0.
TEST(SqlToCMatrix, FractionDigitsBeyondThePrecisionAreCut)
{
    // A fraction here is a run of digits after the point, held as an integer. 2000009 has seven
    // digits and stands for .2000009; cut to six it is .200000, and the lost 9 brings 01S07.
    // 2000000 loses only a zero, and 1000000000, ten digits for .1, loses four zeros, so both pass
    // without a warning.
    struct Case {
        std::uint32_t fraction;  // as kept, at precision 6
        std::int16_t cType;
        const char* state;
        const char* rendered;
    } cases[] = {
        {2000000, SQL_C_CHAR, "", "1:02:03.2"},
        {2000009, SQL_C_CHAR, "01S07", "1:02:03.2"},
        {1000000000, SQL_C_CHAR, "", "1:02:03.1"},
        {2000009, SQL_C_INTERVAL_HOUR_TO_SECOND, "01S07", "0 1:2:3.200000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        SqlTypeMetadata sqlMetadata(SQL_INTERVAL_HOUR_TO_SECOND, false);
        // Set before the value is created and filled, so that the seventh digit counts as one
        // beyond the precision.
        sqlMetadata.SetPrecision(6);
        // The structure is filled directly, because the Interval setter takes nanoseconds and
        // could not store the digits just as a server sent them. The cast relies on
        // SQL_INTERVAL_HOUR_TO_SECOND keeping a TDWHourSecondInterval in its buffer.
        std::unique_ptr<SqlData> cell = SqlDataFactory().CreateNewSqlData(&sqlMetadata);
        *static_cast<TDWHourSecondInterval*>(cell->GetBuffer()) = {1, 2, 3, c.fraction, false};
        SqlCTypeMetadata cMetadata(c.cType, ENC_UTF16);
        cMetadata.SetCapacity(64);
        // Two digits are enough for the single hour digit. The seconds precision of 6 is what
        // makes the structure show 200000 where the text shows .2.
        cMetadata.SetIntervalPrecision(2);
        cMetadata.SetSecondsPrecision(6);
        char buffer[64] = {};
        SqlCData out(&cMetadata, buffer);
        // Factory and converter are temporaries that end with this statement, while the result and
        // the buffer are read after it.
        const ConversionResultPtr result =
            SqlConverterFactory().CreateNewSqlToCConverter(*cell, out, nullptr)->Convert(*cell, out);
        EXPECT_STREQ(result ? result->GetSqlState() : "", c.state);
        EXPECT_EQ(RenderC(out, buffer), c.rendered);
    }
}

// What the pieces of a value must join up to: the value converted in one piece, without its terminator.
std::string ConvertWhole(SqlData& cell, SqlCTypeMetadata& cMetadata)
{
    // Uses metadata of its own with the same C type and encoding, so the small capacity under test
    // is left as it is. With 1024 bytes nothing is cut, and a null result is expected for that
    // reason. No PieceState is attached, so the value comes in one go.
    SqlCTypeMetadata whole(cMetadata.GetCType(), cMetadata.GetEncoding());
    whole.SetCapacity(1024);
    std::vector<char> buffer(1024);
    SqlCData out(&whole, buffer.data());
    EXPECT_EQ(SqlConverterFactory().CreateNewSqlToCConverter(cell, out, nullptr)->Convert(cell, out), nullptr);
    // Takes the reported length and does not look for a terminator, since UTF-16 text and binary
    // data contain zero bytes of their own.
    return std::string(buffer.data(), static_cast<std::size_t>(out.GetConvertedLength()));
}

// A long value read in pieces: each piece fills the buffer but for the terminator, even where
// that splits a character of several UTF-8 bytes, a surrogate pair or the two hexadecimal digits
// of a byte, and says how much remains; the pieces joined are the value.
TEST(SqlToCMatrix, PiecesFillTheBufferAndJoinToTheValue)
{
    // One character each of one, two and three UTF-8 bytes, then two of four bytes, then one more
    // letter: 15 bytes in UTF-8, 8 units in UTF-16 and 6 in UTF-32. Pieces of two UTF-16 units end
    // in the middle of both surrogate pairs, the first after three units and one half.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF0\x9F\x98\x80z";
    // Ten hexadecimal digits, so pieces of three split the two digits of a byte. The zero byte in
    // the middle makes sure that lengths and not terminators decide where binary data ends.
    const std::vector<unsigned char> bytes = {0x01, 0xAB, 0x00, 0xFF, 0x5C};
    struct Case {
        const char* name;
        std::int16_t sqlType;
        SqlSetter value;
        std::int16_t cType;
        EncodingType encoding;
        std::int64_t capacity;
        // Taken off the capacity to get the payload of a piece: 6 bytes less 2 leave two UTF-16
        // units. Binary data has no terminator, so its pieces use the whole buffer.
        std::size_t terminator;  // bytes
    } cases[] = {
        {"UTF-16, one unit a piece", SQL_WLONGVARCHAR, Text(text), SQL_C_WCHAR, ENC_UTF16, 4, 2},
        {"UTF-16, two units a piece", SQL_WLONGVARCHAR, Text(text), SQL_C_WCHAR, ENC_UTF16, 6, 2},
        {"UTF-32, one unit a piece", SQL_WLONGVARCHAR, Text(text), SQL_C_WCHAR, ENC_UTF32, 8, 4},
        {"UTF-8, one byte a piece", SQL_LONGVARCHAR, Text(text), SQL_C_CHAR, ENC_UTF16, 2, 1},
        {"UTF-8, three bytes a piece", SQL_LONGVARCHAR, Text(text), SQL_C_CHAR, ENC_UTF16, 4, 1},
        {"hexadecimal, one digit a piece", SQL_LONGVARBINARY, Bytes(bytes), SQL_C_CHAR, ENC_UTF16, 2, 1},
        {"hexadecimal, three digits a piece", SQL_LONGVARBINARY, Bytes(bytes), SQL_C_CHAR, ENC_UTF16, 4, 1},
        {"wide hexadecimal, one digit a piece", SQL_LONGVARBINARY, Bytes(bytes), SQL_C_WCHAR, ENC_UTF16, 4, 2},
        {"bytes, two a piece", SQL_LONGVARBINARY, Bytes(bytes), SQL_C_BINARY, ENC_UTF16, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SqlTypeMetadata sqlMetadata(c.sqlType, false);
        std::unique_ptr<SqlData> cell = SqlDataFactory().CreateNewSqlData(&sqlMetadata);
        c.value(*cell);
        SqlCTypeMetadata cMetadata(c.cType, c.encoding);
        cMetadata.SetCapacity(c.capacity);
        // Converted through a separate SqlCData before the pieces start, so it does not move the
        // position the pieces are read from.
        const std::string whole = ConvertWhole(*cell, cMetadata);
        // Exactly as large as the capacity, so a piece has no spare room behind it.
        std::vector<char> buffer(static_cast<std::size_t>(c.capacity));
        SqlCData out(&cMetadata, buffer.data());
        // Carries the position from one call of Convert to the next, so it is declared outside the
        // loop and is fresh for each case. It is attached before the converter is created.
        PieceState piece;
        out.SetPiece(&piece);
        auto converter = SqlConverterFactory().CreateNewSqlToCConverter(*cell, out, nullptr);
        std::string joined;
        for (std::size_t calls = 0;; ++calls) {
            // Each piece brings at least one byte, so there can be no more calls than bytes. A
            // converter that makes no progress fails here and does not loop forever.
            ASSERT_LE(calls, whole.size()) << "no end in sight";
            const ConversionResultPtr result = converter->Convert(*cell, out);
            // The length reported is what was left before this piece. For ten hexadecimal digits
            // read three at a time it goes 10, 7, 4, 1.
            ASSERT_EQ(out.GetConvertedLength(), static_cast<std::int64_t>(whole.size() - joined.size()));
            // A full piece gives the buffer less the terminator; the last one gives only what
            // remains, a single digit in that example.
            joined.append(buffer.data(), std::min(buffer.size() - c.terminator, whole.size() - joined.size()));
            // Plain success marks the last piece. Any piece before it has to report 01004, so a
            // caller can tell the end from the result alone.
            if (!result) {
                break;
            }
            ASSERT_STREQ(result->GetSqlState(), "01004");
        }
        EXPECT_EQ(joined, whole);
    }
}

}  // namespace

namespace {

// Any value other than zero would do for the check: padding is expected to be zero, so a byte
// nobody wrote stands out.
constexpr unsigned char POISON = 0xA5;

// Builds the expected bytes of a T: everything is zero first, padding and unused union members
// included, then fill sets the fields that matter.
template <typename T, typename Fill>
std::string ZeroedBytes(Fill fill)
{
    T value;
    // Initialising the fields would not be enough, as the language does not promise anything about
    // the padding between them. The cast to void* keeps the compiler from warning about types that
    // are not trivial.
    std::memset(static_cast<void*>(&value), 0, sizeof value);
    fill(value);
    // Takes the full size of the type, so zero bytes inside and at the end are part of the
    // comparison.
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A time whose storage held other bytes before its fields were written one by one, as a heap
// block handed out again does: the padding between the seconds and the fraction keeps them.
class TimeInReusedStorage : public SqlData {
public:
    explicit TimeInReusedStorage(SqlTypeMetadata* metadata) : SqlData(metadata)
    {
        // The length is the size of the whole structure, so a conversion to SQL_C_BINARY covers
        // the padding as well.
        SetDataLength(sizeof(TDWTime));
        // The object is created first and the bytes are overwritten after that, so nothing the
        // constructor wrote can hide the old contents. Then all four fields are set one by one,
        // which leaves POISON only in the padding.
        auto* time = new (m_storage) TDWTime;
        std::memset(m_storage, POISON, sizeof m_storage);
        time->Hour = 12;
        time->Minute = 34;
        time->Second = 56;
        time->Fraction = 789;
    }

    void* GetBuffer() override { return m_storage; }

private:
    // A char array has no alignment of its own, so alignas is needed before a TDWTime may be
    // placed in it.
    alignas(TDWTime) unsigned char m_storage[sizeof(TDWTime)];
};

// The bytes a conversion into a buffer full of POISON delivers, as many as it reports.
std::string Delivered(SqlData& value, std::int16_t cType)
{
    // Sets every attribute for every C type, so that one helper serves all cases. SQL_C_NUMERIC
    // uses precision 10 and scale 1, and the intervals use a leading precision of 9 and six
    // fraction digits; the expected structures are written for these numbers.
    SqlCTypeMetadata cMetadata(cType, ENC_UTF16);
    cMetadata.SetCapacity(64);
    cMetadata.SetPrecision(10);
    cMetadata.SetScale(1);
    cMetadata.SetIntervalPrecision(9);
    cMetadata.SetSecondsPrecision(6);
    // The application's buffer starts out dirty too, so a byte the converter skips differs from
    // the expected zero.
    std::vector<char> buffer(64, static_cast<char>(POISON));
    SqlCData cData(&cMetadata, buffer.data());
    std::unique_ptr<ISqlToCConverter> converter = SqlConverterFactory().CreateNewSqlToCConverter(value, cData, nullptr);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a string. The next line therefore checks the pointer again before using it.
    EXPECT_TRUE(converter);
    EXPECT_EQ(converter ? converter->Convert(value, cData) : nullptr, nullptr);
    // A negative length, as ODBC uses for null data, would turn into a huge size; it becomes 0 and
    // gives an empty string, which then fails the comparison.
    return std::string(buffer.data(), static_cast<std::size_t>(std::max<std::int64_t>(cData.GetConvertedLength(), 0)));
}

}  // namespace

// Every byte a fixed-size value gives the application is defined: padding and unused union bytes
// are zero, whatever the value's storage or the application's buffer held before.
TEST(SqlToCMatrix, FixedSizeValuesLeaveNoByteUnwritten)
{
    SqlTypeMetadata timeType(SQL_TYPE_TIME, false);
    TimeInReusedStorage time(&timeType);
    // The fields are those the constructor of TimeInReusedStorage sets, so the two can differ only
    // in the padding, which must not carry POISON into the application's buffer.
    EXPECT_EQ(Delivered(time, SQL_C_BINARY), ZeroedBytes<TDWTime>([](TDWTime& t) {
                  t.Hour = 12;
                  t.Minute = 34;
                  t.Second = 56;
                  t.Fraction = 789;
              }));

    // Shared by the expected value of the guid row, whose text form is the same number. The first
    // three members are integers in the byte order of the machine, the last eight are single
    // bytes.
    const SQLGUID guid{0x6F9619FF, 0x8B86, 0xD011, {0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF}};
    const struct {
        const char* name;
        std::int16_t sqlType;
        SqlSetter value;
        std::int16_t cType;
        // Raw bytes in a std::string, to be compared with what Delivered returns, so size and
        // content are checked together.
        std::string expected;
    } cases[] = {
        {"date as binary", SQL_TYPE_DATE, Date(2024, 1, 31), SQL_C_BINARY,
         ZeroedBytes<TDWDate>([](TDWDate& d) { d = TDWDate{2024, 1, 31}; })},
        {"timestamp as binary", SQL_TYPE_TIMESTAMP, Timestamp(2024, 1, 31, 1, 2, 3, 4), SQL_C_BINARY,
         ZeroedBytes<TDWTimestamp>([](TDWTimestamp& t) { t = TDWTimestamp{2024, 1, 31, 1, 2, 3, 4}; })},
        {"double as binary", SQL_DOUBLE, Real(0.5), SQL_C_BINARY, ZeroedBytes<double>([](double& d) { d = 0.5; })},
        {"date", SQL_TYPE_DATE, Date(2024, 1, 31), SQL_C_TYPE_DATE,
         ZeroedBytes<SQL_DATE_STRUCT>([](SQL_DATE_STRUCT& d) { d = {2024, 1, 31}; })},
        {"time", SQL_TYPE_TIME, Time(12, 34, 56), SQL_C_TYPE_TIME,
         ZeroedBytes<SQL_TIME_STRUCT>([](SQL_TIME_STRUCT& t) { t = {12, 34, 56}; })},
        {"timestamp", SQL_TYPE_TIMESTAMP, Timestamp(2024, 1, 31, 1, 2, 3, 4), SQL_C_TYPE_TIMESTAMP,
         ZeroedBytes<SQL_TIMESTAMP_STRUCT>([](SQL_TIMESTAMP_STRUCT& t) { t = {2024, 1, 31, 1, 2, 3, 4}; })},
        {"numeric", SQL_NUMERIC, Numeric("12.5"), SQL_C_NUMERIC,
         ZeroedBytes<SQL_NUMERIC_STRUCT>([](SQL_NUMERIC_STRUCT& n) {
             // Precision and scale repeat what Delivered asks for, not what the SQL value has.
             n.precision = 10;
             n.scale = 1;
             // 1 means positive.
             n.sign = 1;
             // 12.5 at scale 1 is the integer 125, which fits the first byte; the other bytes of
             // val must be zero.
             n.val[0] = 125;
         })},
        {"guid", SQL_VARCHAR, Text("6f9619ff-8b86-d011-b42d-00c04fc964ff"), SQL_C_GUID,
         ZeroedBytes<SQLGUID>([&](SQLGUID& g) { g = guid; })},
        {"year to month", SQL_INTERVAL_YEAR_TO_MONTH, Interval(false, 1, 2), SQL_C_INTERVAL_YEAR_TO_MONTH,
         ZeroedBytes<SQL_INTERVAL_STRUCT>([](SQL_INTERVAL_STRUCT& i) {
             // The sign is left at zero, which is SQL_FALSE and means positive. The two year and
             // month fields take up less of the union than the day and second fields, and the rest
             // of it has to arrive as zeros.
             i.interval_type = SQL_IS_YEAR_TO_MONTH;
             i.intval.year_month.year = 1;
             i.intval.year_month.month = 2;
         })},
        {"day to second", SQL_INTERVAL_DAY_TO_SECOND, Interval(true, 3, 4, 5, 6, 500000000),
         SQL_C_INTERVAL_DAY_TO_SECOND, ZeroedBytes<SQL_INTERVAL_STRUCT>([](SQL_INTERVAL_STRUCT& i) {
             i.interval_type = SQL_IS_DAY_TO_SECOND;
             i.interval_sign = SQL_TRUE;
             i.intval.day_second.day = 3;
             i.intval.day_second.hour = 4;
             i.intval.day_second.minute = 5;
             i.intval.day_second.second = 6;
             // Half a second in the six digits of the seconds precision: the 500000000 nanoseconds
             // given to the setter become 500000.
             i.intval.day_second.fraction = 500000;
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SqlTypeMetadata sqlMetadata(c.sqlType, false);
        // Gives the interval rows six fraction digits to store, so that half a second is kept
        // exactly. It has to be set before the value is created and filled.
        sqlMetadata.SetPrecision(6);
        std::unique_ptr<SqlData> value = SqlDataFactory().CreateNewSqlData(&sqlMetadata);
        c.value(*value);
        EXPECT_EQ(Delivered(*value, c.cType), c.expected);
    }
}
