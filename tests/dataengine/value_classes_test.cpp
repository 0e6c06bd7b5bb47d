/*
 * Exercises the value classes that hold one cell or parameter as text, as a binary value, or both.
 * Text enters through Fetch, Convert or a borrowed or owned buffer; Binary gives access to the
 * parsed form, and Text or Stringify returns characters. Much depends on the state between these
 * calls: a pending text has not been parsed yet, while a stale one has been overtaken by the
 * binary value. The tests therefore check when parsing happens, which SQLSTATE a bad value raises
 * and at which step, and that no part of an old value shows up in a new one.
 */
#include "KSqlConverterFactory.h"
#include "TDWExactNumericType.h"
#include "ValueFixture.h"

#include <sqlext.h>

#include <cstring>

namespace {

// Cell text in, the text character output shows after the value was parsed and rebuilt.
TEST(ValueClassesTest, CellTextRoundTripsThroughEachValueClass)
{
    // The precision is the column's number of fraction digits. In the timestamp and interval rows
    // it decides the rebuilt width, so .5 at precision 6 comes back as .500000.
    struct Case {
        int16_t type;
        int16_t precision;
        const char* cell;
        const char* text;
    };
    // Leap years before AD 1 follow from shifting the year by one: 1 BC counts as year 0 and 2021
    // BC as -2020, both divisible by 4, so each has a 29 February.
    const Case cases[] = {
        {SQL_INTEGER, 0, "42", "42"},
        {SQL_INTEGER, 0, "-2147483648", "-2147483648"},
        {SQL_SMALLINT, 0, "-32768", "-32768"},
        {SQL_BIGINT, 0, "-9223372036854775808", "-9223372036854775808"},
        {SQL_BIGINT, 0, "9223372036854775807", "9223372036854775807"},
        {SQL_DOUBLE, 0, "1.5e300", "1.5e300"},
        {SQL_REAL, 0, "2.5", "2.5"},
        {SQL_BIT, 0, "t", "1"},
        {SQL_BIT, 0, "f", "0"},
        {SQL_TYPE_DATE, 0, "2016-02-29", "2016-02-29"},
        {SQL_TYPE_DATE, 0, "0044-03-15 BC", "0044-03-15 BC"},
        {SQL_TYPE_DATE, 0, "9999-12-31", "9999-12-31"},
        {SQL_TYPE_DATE, 0, "9999-12-31 BC", "9999-12-31 BC"},
        // 1 BC, 5 BC ... are leap years: no year 0 lies between 1 BC and AD 1
        {SQL_TYPE_DATE, 0, "0001-02-29 BC", "0001-02-29 BC"},
        {SQL_TYPE_DATE, 0, "2021-02-29 BC", "2021-02-29 BC"},
        {SQL_TYPE_TIME, 0, "23:59:59", "23:59:59"},
        {SQL_TYPE_TIME, 0, "12:30:45.123456+02", "12:30:45.123456+02"},
        {SQL_TYPE_TIME, 0, "23:00:00-03:30", "23:00:00-03:30"},
        {SQL_TYPE_TIME, 0, "24:00:00", "24:00:00"},
        {SQL_TYPE_TIME, 0, "12:30:45 later", "12:30:45"},
        {SQL_TYPE_TIMESTAMP, 6, "2015-06-01 12:30:45.5+02", "2015-06-01 12:30:45.500000+02"},
        {SQL_TYPE_TIMESTAMP, 6, "0044-03-15 12:00:00+00:53:28 BC", "0044-03-15 12:00:00+00:53:28 BC"},
        {SQL_TYPE_TIMESTAMP, 6, "2015-06-01 12:30:45", "2015-06-01 12:30:45"},
        {SQL_TYPE_TIMESTAMP, 6, "0001-01-01 00:00:00.5 BC", "0001-01-01 00:00:00.500000 BC"},
        {SQL_TYPE_TIMESTAMP, 6, "2000-01-01 00:00:00.000001", "2000-01-01 00:00:00.000001"},
        {SQL_INTERVAL_DAY_TO_SECOND, 6, "3 04:05:06.5", "3 04:05:06.500000"},
        {SQL_INTERVAL_DAY_TO_SECOND, 6, "-3 04:05:06.25", "-3 04:05:06.250000"},
        {SQL_INTERVAL_DAY_TO_SECOND, 0, "04:05:06", "0 04:05:06"},
        {SQL_INTERVAL_DAY_TO_SECOND, 3, "1000000 23:59:59.999", "1000000 23:59:59.999"},
        // digits beyond the column's precision are cut, the leading zeros kept
        {SQL_INTERVAL_DAY_TO_SECOND, 6, "1 01:02:03.0200009", "1 01:02:03.020000"},
        {SQL_INTERVAL_DAY_TO_SECOND, 3, "1 01:02:03.12345678901234567890123", "1 01:02:03.123"},
    };
    for (const Case& c : cases) {
        Column column(c.type, c.precision);
        column.Fetch(c.cell);
        // The stale mark shows that Fetch has already parsed the cell. It is checked before
        // Text(), since that call may bring the text up to date.
        EXPECT_TRUE(column.Typed().IsTextStale()) << c.cell;
        EXPECT_EQ(column.Text(), c.text) << c.cell;
    }
}

TEST(ValueClassesTest, ParsedValuesHoldTheCellsFields)
{
    Column date(SQL_TYPE_DATE);
    date.Fetch("0044-03-15 BC");
    // A BC year is held as its plain negative, with no shift for the missing year 0: 44 BC is -44
    // and 1 BC is -1.
    EXPECT_EQ(date.Binary<Kit::TDWDate>().Year, -44);
    EXPECT_EQ(date.Binary<Kit::TDWDate>().Month, 3);
    EXPECT_EQ(date.Binary<Kit::TDWDate>().Day, 15);

    Column time(SQL_TYPE_TIME);
    time.Fetch("24:00:00");
    EXPECT_EQ(time.Binary<Kit::TDWTime>().Hour, 24);

    Column stamp(SQL_TYPE_TIMESTAMP);
    stamp.Fetch("2015-06-01 12:30:45.5+02");
    // Timestamp fractions count nanoseconds whatever the number of digits in the text, so .5
    // becomes 500000000.
    EXPECT_EQ(stamp.Binary<Kit::TDWTimestamp>().Fraction, 500000000u);

    Column interval(SQL_INTERVAL_DAY_TO_SECOND, 6);
    interval.Fetch("-3 04:05:06.5");
    const auto& value = interval.Binary<Kit::TDWDaySecondInterval>();
    // The sign is kept apart from the fields, which are unsigned magnitudes; -3 days is Day 3 with
    // IsNegative set.
    EXPECT_TRUE(value.IsNegative);
    EXPECT_EQ(value.Day, 3u);
    EXPECT_EQ(value.Hour, 4u);
    EXPECT_EQ(value.Minute, 5u);
    EXPECT_EQ(value.Second, 6u);
    // An interval's fraction counts units of the column's precision, unlike a timestamp's: .5 at
    // precision 6 is 500000.
    EXPECT_EQ(value.Fraction, 500000u);

    Column hours(SQL_INTERVAL_DAY_TO_SECOND, 6);
    hours.Fetch("04:05:06");
    // Without a day part the first number is the hour, so the 4 must not land in Day.
    EXPECT_EQ(hours.Binary<Kit::TDWDaySecondInterval>().Day, 0u);
    EXPECT_EQ(hours.Binary<Kit::TDWDaySecondInterval>().Hour, 4u);
}

TEST(ValueClassesTest, BadCellsFailWithTheirSqlState)
{
    // The states separate the kinds of failure: 22007 for a malformed date or time, 22008 for a
    // year past 9999, 22018 for text that does not fit the type's syntax and 22003 for a number
    // out of range.
    struct Case {
        int16_t type;
        const char* cell;
        const char* sqlState;
    };
    // The integer limits are missed by exactly one, as with 2147483648. 18446744073709551616 is
    // 2^64, which would wrap to 0 in unchecked 64-bit arithmetic. In the last row the stray x
    // outranks the overflow, so the whole text has to be examined before the range is reported.
    const Case cases[] = {
        {SQL_TYPE_DATE, "2016-02", "22007"},
        {SQL_TYPE_DATE, "yesterday", "22007"},
        {SQL_TYPE_DATE, "10000-01-01", "22008"},
        {SQL_TYPE_TIMESTAMP, "2015-06-01 12:30", "22007"},
        {SQL_TYPE_TIMESTAMP, "", "22007"},
        {SQL_TYPE_TIMESTAMP, "10000-01-01 00:00:00", "22008"},
        {SQL_TYPE_TIME, "noon", "22007"},
        {SQL_INTERVAL_DAY_TO_SECOND, "3x04", "22018"},
        {SQL_INTEGER, "12a", "22018"},
        {SQL_INTEGER, "2147483648", "22003"},
        {SQL_DOUBLE, "one", "22018"},
        {SQL_NUMERIC, "1.2.3", "22018"},
        {SQL_BIGINT, "18446744073709551616", "22003"},
        {SQL_BIGINT, "-9223372036854775809", "22003"},
        {SQL_BIGINT, "99999999999999999999x", "22018"},
    };
    for (const Case& c : cases) {
        Column column(c.type);
        EXPECT_EQ(SqlStateOf([&] { column.Fetch(c.cell); }), c.sqlState) << c.cell;
        // A failed parse must leave the text pending, or a later read would take the buffer for a
        // parsed value.
        EXPECT_TRUE(column.Typed().IsTextPending()) << c.cell;
    }
}

TEST(ValueClassesTest, ValuesThatDoNotExistCannotBeWrittenAsText)
{
    Column date(SQL_TYPE_DATE);
    // Fetch accepts day 30 because the calendar is checked when the value is written as text, not
    // when it is parsed.
    date.Fetch("2016-02-30");
    try {
        date.Text();
        FAIL() << "2016-02-30 written";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "22007");
        ASSERT_EQ(error.GetMessageParams().size(), 1u);
        // The message shows the numeric fields without padding, hence 2016-2-30 and not the cell's
        // own spelling.
        EXPECT_EQ(error.GetMessageParams()[0].GetAsUTF8(), "2016-2-30");
    }
    Column february(SQL_TYPE_DATE);
    february.Fetch("2015-02-29");
    EXPECT_EQ(SqlStateOf([&] { february.Text(); }), "22007");

    // 24:00:00 ends a day; any later time in hour 24 does not exist.
    Column time(SQL_TYPE_TIME);
    // Fields are hour, minute, second and fraction. Written straight into the buffer, they bypass
    // the parser and leave the check to Text().
    time.Binary<Kit::TDWTime>() = {24, 0, 1, 0};
    try {
        time.Text();
        FAIL() << "24:00:01 written";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "22007");
        EXPECT_EQ(error.GetMessageParams().at(0).GetAsUTF8(), "24:0:1");
    }
}

// The zone belongs to the text it came with: a value written through the buffer has none, and a
// new text replaces the value's old one even when that was last shown rebuilt.
TEST(ValueClassesTest, ANewValueOrTextLeavesNothingOfTheOldOne)
{
    Column stamp(SQL_TYPE_TIMESTAMP);
    stamp.Fetch("2015-06-01 12:30:45+02");
    // Binary returns a reference into the value, so this assignment changes the column itself.
    // Keeping +02 would pair the new hour with an offset that belonged to the old one.
    stamp.Binary<Kit::TDWTimestamp>().Hour = 13;
    EXPECT_EQ(stamp.Text(), "2015-06-01 13:30:45");

    Column time(SQL_TYPE_TIME);
    time.Fetch("12:30:45.5+02");
    time.Binary<Kit::TDWTime>().Fraction = 0;
    EXPECT_EQ(time.Text(), "12:30:45");

    // As with string conversions off: the text is taken unparsed, after a read of the last value.
    Column integer(SQL_INTEGER);
    integer.Fetch("1");
    EXPECT_EQ(integer.Binary<int32_t>(), 1);
    const char next[] = "22";
    // The length of 2 leaves out the closing NUL. Text() must now return 22 and not the 1 just
    // read through the buffer.
    Kestova::KTypeUtilities::Convert(next, 2, integer.value.get(), 0, 0, -1, true);
    EXPECT_EQ(integer.Text(), "22");
}

// Values the kit wrote through the buffer: the text must have room for the widest forms.
TEST(ValueClassesTest, TextsHaveRoomForTheirLongestForms)
{
    Column stamp(SQL_TYPE_TIMESTAMP);
    stamp.value->GetBuffer();
    auto& timestamp = stamp.Binary<Kit::TDWTimestamp>();
    // The extreme of each field gives 45 characters, against 26 for an ordinary timestamp with six
    // fraction digits. The year needs a type wider than 16 bits before its sign is dropped,
    // because 32768 does not fit in one. Nanoseconds past the sixth digit are cut, not rounded up.
    timestamp = {-32768, 65535, 65535, 65535, 65535, 65535, 999999999};
    EXPECT_EQ(stamp.Text(), "32768-65535-65535 65535:65535:65535.999999 BC");

    Column interval(SQL_INTERVAL_DAY_TO_SECOND, 9);
    auto& value = interval.Binary<Kit::TDWDaySecondInterval>();
    // Ten digits in each of the four fields, with the sign, separators and nine fraction digits,
    // make 54 characters.
    value.Day = value.Hour = value.Minute = value.Second = 4294967295u;
    value.Fraction = 999999999;
    value.IsNegative = true;
    EXPECT_EQ(interval.Text(), "-4294967295 4294967295:4294967295:4294967295.999999999");

    Column wide(SQL_INTERVAL_DAY_TO_SECOND, 80);
    wide.Binary<Kit::TDWDaySecondInterval>().Fraction = 1;
    // The fraction is as wide as the column's precision, so the room needed grows with it: 11
    // characters before the fraction plus 80 gives 91. A fixed-size buffer would have to allow for
    // that.
    EXPECT_EQ(wide.Text().size(), std::strlen("0 00:00:00.") + 80);

    Column big(SQL_BIGINT);
    // INT64_MIN has no positive counterpart in 64 bits, so writing it by negating first would
    // overflow.
    big.Binary<int64_t>() = INT64_MIN;
    EXPECT_EQ(big.Text(), "-9223372036854775808");
}

// Application buffers need not end with NUL: parsing stops at the given length.
TEST(ValueClassesTest, ParsingReadsOnlyTheGivenLength)
{
    const char buffer[] = "2016-02-2912345";
    Column date(SQL_TYPE_DATE);
    // The ten characters end at the day; reading on would take the following digits into it.
    date.Typed().SetBorrowedText(buffer, 10);
    EXPECT_EQ(date.Binary<Kit::TDWDate>().Day, 29);

    const char digits[] = {'1', '2', '3', '4'};
    Column integer(SQL_INTEGER);
    // The array has no NUL at all, and a parser that ignored the length would read 1234 or run
    // past the end.
    integer.Typed().SetBorrowedText(digits, 2);
    EXPECT_EQ(integer.Binary<int32_t>(), 12);

    Column stamp(SQL_TYPE_TIMESTAMP);
    // The first 21 characters end just after the first fraction digit, so the value is .1, or
    // 100000000 nanoseconds.
    stamp.Typed().SetBorrowedText("2015-06-01 12:30:45.123456789", 21);
    EXPECT_EQ(stamp.Binary<Kit::TDWTimestamp>().Fraction, 100000000u);

    Column interval(SQL_INTERVAL_DAY_TO_SECOND, 6);
    // Ten characters stop right before the x, which would otherwise make the cell malformed.
    interval.Typed().SetBorrowedText("1 02:03:04x", 10);
    EXPECT_EQ(interval.Binary<Kit::TDWDaySecondInterval>().Second, 4u);
}

TEST(ValueClassesTest, RealAndExactValuesKeepTheServersText)
{
    Column real(SQL_REAL);
    // The round-trip table shows that a fetched SQL_REAL is marked stale, yet the server's
    // trailing zeros must survive; formatting the float again would lose them.
    real.Fetch("0.1000");
    EXPECT_EQ(real.Text(), "0.1000");

    Column exact(SQL_NUMERIC);
    exact.Fetch("1.50");
    EXPECT_EQ(exact.Text(), "1.50");

    Column written(SQL_REAL);
    // No server text exists here, so the characters come from the float. 0.25 is exact in binary
    // and cannot pick up rounding digits.
    written.Binary<float>() = 0.25f;
    EXPECT_EQ(written.Text(), "0.25");
}

TEST(ValueClassesTest, NumericsWiderThan38DigitsKeepEveryDigit)
{
    std::string digits;
    // The digits cycle through 1 to 9, so a lost or swapped one changes the text. 700 go before
    // the point and 300 after it.
    for (int i = 0; i < 1000; ++i) digits += static_cast<char>('1' + i % 9);
    const std::string wide = "-" + digits.substr(0, 700) + "." + digits.substr(700);
    Column cell(SQL_NUMERIC);
    cell.Fetch(wide);
    EXPECT_EQ(cell.Text(), wide);

    // a wide-character parameter's text is owned by the value and rebuilt from the parsed number
    Column parameter(SQL_NUMERIC);
    char* owned = new char[wide.size() + 1];
    std::memcpy(owned, wide.c_str(), wide.size() + 1);
    // From here the value owns the array, so the test must not delete it.
    parameter.Typed().SetOwnedText(owned, wide.size());
    const char* text = nullptr;
    int32_t length = 0;
    EXPECT_FALSE(Kestova::KTypeUtilities::Stringify(parameter.value.get(), &text, &length, false));
    // Stringify yields a pointer and a length; using both avoids relying on a closing NUL.
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), wide);
}

TEST(ValueClassesTest, YearsBeforeOneGoToTheServerInItsBcForm)
{
    Column date(SQL_TYPE_DATE);
    date.Binary<Kit::TDWDate>() = {-44, 3, 15};
    Column stamp(SQL_TYPE_TIMESTAMP);
    stamp.Binary<Kit::TDWTimestamp>() = {-1, 1, 1, 10, 0, 0, 0};
    Column modern(SQL_TYPE_DATE);
    modern.Binary<Kit::TDWDate>() = {2024, 2, 29};
    // The rows refer to the columns instead of copying them, so Stringify works on the values
    // written above.
    const struct {
        Column& column;
        const char* text;
    } cases[] = {{date, "0044-03-15 BC"}, {stamp, "0001-01-01 10:00:00 BC"}, {modern, "2024-02-29"}};
    for (const auto& c : cases) {
        const char* text = nullptr;
        int32_t length = 0;
        EXPECT_FALSE(Kestova::KTypeUtilities::Stringify(c.column.value.get(), &text, &length, false));
        EXPECT_EQ(std::string(text, static_cast<size_t>(length)), c.text);
    }
}

TEST(ValueClassesTest, WithoutOutputConversionTheCellIsNotParsed)
{
    Column date(SQL_TYPE_DATE);
    // The cell is set directly because Fetch would parse it and fail with 22007.
    date.cell = "not a date";
    Kestova::KTypeUtilities::Convert(date.cell.data(), date.cell.size(), date.value.get(), 0, 0, -1, true);
    EXPECT_TRUE(date.Typed().IsTextPending());
    EXPECT_EQ(date.Text(), "not a date");
}

TEST(ValueClassesTest, BitCellsReadTheSameWhenConvertedTwice)
{
    Column bit(SQL_BIT);
    // One column is reused, so in the second round f follows a 1 and must still read as 0.
    for (int round = 0; round < 2; ++round) {
        bit.Fetch("f");
        EXPECT_EQ(bit.Binary<uint8_t>(), 0);
        bit.Fetch("t");
        EXPECT_EQ(bit.Binary<uint8_t>(), 1);
    }
}

// A NUMERIC cell is only checked at fetch: character output shows the server's text, and the
// number is built when a numeric buffer asks for it, the same number an eager parse built.
TEST(ValueClassesTest, NumericCellsAreParsedOnlyWhenTheNumberIsAskedFor)
{
    std::string huge;
    for (int i = 0; i < 600; ++i) huge += static_cast<char>('1' + i % 9);
    // The cells cover trailing zeros, negative zero and sizes up to 600 digits on each side of the
    // point, where a delayed parse could differ from a direct one in scale or sign.
    const std::string cells[] = {"0", "7", "-7.1", "0.000001", "1.50", "-0", "-0.00",
                                 "99999999999999999999999999999999999999",
                                 "1234567890123456789012345678901234567.89", huge + "." + huge};
    for (const std::string& cell : cells) {
        Column column(SQL_NUMERIC);
        column.Fetch(cell);
        EXPECT_TRUE(column.Typed().IsTextPending()) << cell;
        EXPECT_EQ(column.Text(), cell);
        Kit::TDWExactNumericType expected;
        // Parsing directly into a separate number gives the reference for the value that the
        // column builds on demand.
        expected.Set(cell.data(), cell.size(), true);
        const auto& parsed = column.Binary<Kit::TDWExactNumericType>();
        EXPECT_EQ(parsed.ToString(), expected.ToString()) << cell;
        EXPECT_EQ(parsed.GetScale(), expected.GetScale()) << cell;
        EXPECT_EQ(parsed.IsNegative(), expected.IsNegative()) << cell;
        // Building the number must not replace the text: 1.50 stays 1.50.
        EXPECT_EQ(column.Text(), cell);
    }
    // text that is no number still fails at fetch, as the parse did
    for (const char* bad : {"", "1.2.3", "1e", "--1"}) {
        Column column(SQL_NUMERIC);
        Kit::TDWExactNumericType reference;
        // The direct parse is run on the same text to confirm that the check at fetch reports the
        // same state.
        EXPECT_EQ(SqlStateOf([&] { reference.Set(bad, std::strlen(bad), true); }), "22018") << bad;
        EXPECT_EQ(SqlStateOf([&] { column.Fetch(bad); }), "22018") << bad;
    }
}

// Values of the server's types that their binary forms cannot hold stay text at fetch, for
// character output; asking for the binary value fails as for a value that does not fit.
TEST(ValueClassesTest, ServerValuesPastTheBinaryFormsStayText)
{
    const struct {
        int16_t type;
        const char* cell;
        const char* state;
    } cases[] = {
        {SQL_NUMERIC, "NaN", "22003"},           {SQL_NUMERIC, "Infinity", "22003"},
        {SQL_NUMERIC, "-Infinity", "22003"},     {SQL_TYPE_DATE, "infinity", "22007"},
        {SQL_TYPE_DATE, "-infinity", "22007"},   {SQL_TYPE_TIMESTAMP, "infinity", "22007"},
        {SQL_TYPE_TIMESTAMP, "-infinity", "22007"},
    };
    for (const auto& c : cases) {
        Column column(c.type);
        // An empty state means that nothing was thrown.
        EXPECT_EQ(SqlStateOf([&] { column.Fetch(c.cell); }), "") << c.cell;
        EXPECT_EQ(column.Text(), c.cell);
        EXPECT_EQ(SqlStateOf([&] { column.value->GetBuffer(); }), c.state) << c.cell;
        // The failed request for the binary form must leave the text usable.
        EXPECT_EQ(column.Text(), c.cell);
    }
}

TEST(ValueClassesTest, OneNumericCellServesTextAndNumericBuffers)
{
    Column column(SQL_NUMERIC);
    column.Fetch("-12.50");
    // Each call builds a new converter for the same column value, so whatever carries over between
    // calls is held by the value. Precision and scale are set just for SQL_C_NUMERIC. The ASSERT
    // inside leaves the lambda, not the whole test.
    const auto convert = [&](int16_t cType, void* buffer, int64_t capacity, int16_t scale) {
        Kit::SqlCTypeMetadata metadata(cType, Kit::ENC_UTF16);
        metadata.SetCapacity(capacity);
        if (cType == SQL_C_NUMERIC) {
            metadata.SetPrecision(10);
            metadata.SetScale(scale);
        }
        Kit::SqlCData data(&metadata, static_cast<char*>(buffer));
        auto converter = Kestova::KSqlConverterFactory().CreateNewSqlToCConverter(*column.value, data, nullptr);
        ASSERT_TRUE(converter);
        EXPECT_EQ(converter->Convert(*column.value, data), nullptr);
    };
    char text[16];
    convert(SQL_C_CHAR, text, sizeof text, 0);
    EXPECT_STREQ(text, "-12.50");
    double real = 0;
    convert(SQL_C_DOUBLE, &real, sizeof real, 0);
    EXPECT_DOUBLE_EQ(real, -12.5);
    SQL_NUMERIC_STRUCT exact{};
    convert(SQL_C_NUMERIC, &exact, sizeof exact, 2);
    // In SQL_NUMERIC_STRUCT a sign of 0 means negative. The magnitude is stored low byte first:
    // -12.50 at scale 2 is 1250, held as 226 + 4 * 256.
    EXPECT_EQ(exact.sign, 0);
    EXPECT_EQ(exact.val[0] | exact.val[1] << 8, 1250);
    // Text is asked for again after two numeric reads, which must not have changed it.
    convert(SQL_C_CHAR, text, sizeof text, 0);
    EXPECT_STREQ(text, "-12.50");

    // A new cell has to discard the number parsed from the last one, or the double would still be
    // -12.5.
    column.Fetch("3");
    convert(SQL_C_DOUBLE, &real, sizeof real, 0);
    EXPECT_DOUBLE_EQ(real, 3);
}

} // namespace
