/*
 * Checks interval values in both directions: cell text converted into a kit value, and that value
 * turned into parameter text. IntervalColumn owns the metadata and the value, and its Fetch must
 * fill the value before ParameterText is asked for it. Read maps the differing interval structures
 * onto one Fields shape, so a single table of cases can cover them. The remaining tests deal with
 * malformed cells, with day-to-second intervals, which go through Column instead, and with input
 * that has no conversion.
 */
#include "SqlDataFactory.h"
#include "ValueFixture.h"

#include <sqlext.h>

#include <ostream>

namespace {

using Kestova::KTypeUtilities;

// Every interval's fields in one shape, for comparing values of different interval types.
struct Fields {
    // Magnitudes only: the sign of the whole interval is in negative, so "-1-6" is year 1, month 6
    // and negative.
    uint32_t year, month, day, hour, minute, second, fraction;
    bool negative;
    bool operator==(const Fields& o) const
    {
        return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
               second == o.second && fraction == o.fraction && negative == o.negative;
    }
};

std::ostream& operator<<(std::ostream& out, const Fields& f)
{
    return out << (f.negative ? "-" : "+") << f.year << "y" << f.month << "m" << f.day << "d " << f.hour << ":"
               << f.minute << ":" << f.second << "." << f.fraction;
}

template <typename T>
const T& As(Kit::SqlData& value)
{
    // The cast is unchecked. T must be the structure that the value's SQL type keeps in its
    // buffer, which Read ensures by switching on the type.
    return *static_cast<const T*>(value.GetBuffer());
}

Fields Read(int16_t type, Kit::SqlData& value)
{
    switch (type) {
    // The single-field types share one structure with a plain Value; the SQL type alone tells
    // which field it belongs to.
    case SQL_INTERVAL_YEAR: {
        const auto& v = As<Kit::TDWSingleFieldInterval>(value);
        return {v.Value, 0, 0, 0, 0, 0, 0, v.IsNegative};
    }
    case SQL_INTERVAL_MONTH: {
        const auto& v = As<Kit::TDWSingleFieldInterval>(value);
        return {0, v.Value, 0, 0, 0, 0, 0, v.IsNegative};
    }
    case SQL_INTERVAL_DAY: {
        const auto& v = As<Kit::TDWSingleFieldInterval>(value);
        return {0, 0, v.Value, 0, 0, 0, 0, v.IsNegative};
    }
    case SQL_INTERVAL_HOUR: {
        const auto& v = As<Kit::TDWSingleFieldInterval>(value);
        return {0, 0, 0, v.Value, 0, 0, 0, v.IsNegative};
    }
    case SQL_INTERVAL_MINUTE: {
        const auto& v = As<Kit::TDWSingleFieldInterval>(value);
        return {0, 0, 0, 0, v.Value, 0, 0, v.IsNegative};
    }
    case SQL_INTERVAL_SECOND: {
        const auto& v = As<Kit::TDWSecondInterval>(value);
        return {0, 0, 0, 0, 0, v.Second, v.Fraction, v.IsNegative};
    }
    case SQL_INTERVAL_YEAR_TO_MONTH: {
        const auto& v = As<Kit::TDWYearMonthInterval>(value);
        return {v.Year, v.Month, 0, 0, 0, 0, 0, v.IsNegative};
    }
    case SQL_INTERVAL_DAY_TO_HOUR: {
        const auto& v = As<Kit::TDWDayHourInterval>(value);
        return {0, 0, v.Day, v.Hour, 0, 0, 0, v.IsNegative};
    }
    case SQL_INTERVAL_DAY_TO_MINUTE: {
        const auto& v = As<Kit::TDWDayMinuteInterval>(value);
        return {0, 0, v.Day, v.Hour, v.Minute, 0, 0, v.IsNegative};
    }
    case SQL_INTERVAL_HOUR_TO_MINUTE: {
        const auto& v = As<Kit::TDWHourMinuteInterval>(value);
        return {0, 0, 0, v.Hour, v.Minute, 0, 0, v.IsNegative};
    }
    case SQL_INTERVAL_HOUR_TO_SECOND: {
        const auto& v = As<Kit::TDWHourSecondInterval>(value);
        return {0, 0, 0, v.Hour, v.Minute, v.Second, v.Fraction, v.IsNegative};
    }
    // Takes every type not named above as minute to second. A day-to-second value must not come
    // here, since its buffer holds a different structure.
    default: {
        const auto& v = As<Kit::TDWMinuteSecondInterval>(value);
        return {0, 0, 0, 0, v.Minute, v.Second, v.Fraction, v.IsNegative};
    }
    }
}

// A kit interval value of the given type, filled from a cell and written back as parameter text.
struct IntervalColumn {
    IntervalColumn(int16_t type, int16_t precision) : metadata(type, false)
    {
        // The precision has to be in the metadata before the value is created from it. The
        // metadata member is declared first and so outlives the value, which was created from its
        // address.
        metadata.SetPrecision(precision);
        value = Kit::SqlDataFactory().CreateNewSqlData(&metadata);
    }

    Fields Fetch(const std::string& cell)
    {
        KTypeUtilities::Convert(cell.data(), cell.size(), value.get(), 14, 0, -1, false);
        return Read(metadata.GetSqlType(), *value);
    }

    std::string ParameterText()
    {
        const char* text = nullptr;
        int32_t length = 0;
        // A true result means the text is a new array that the caller must free. It is copied by
        // its length before delete[] releases it.
        EXPECT_TRUE(KTypeUtilities::Stringify(value.get(), &text, &length, false));
        std::string result(text, static_cast<size_t>(length));
        delete[] text;
        return result;
    }

    Kit::SqlTypeMetadata metadata;
    std::unique_ptr<Kit::SqlData> value;
};

TEST(IntervalsTest, CellTextGivesFieldsAndParameterText)
{
    struct Case {
        int16_t type;
        int16_t precision;
        const char* cell;
        Fields fields;
        const char* parameter;
    };
    // The fraction counts units of the column's precision: ".25" at precision 6 is 250000, and
    // ".5" at precision 3 is 500. Parameter text may regroup a value: 14 months go out as "1-2",
    // and 75 minutes 7 seconds as "1:15:7".
    const Case cases[] = {
        {SQL_INTERVAL_YEAR, 0, "5", {5, 0, 0, 0, 0, 0, 0, false}, "5 year"},
        {SQL_INTERVAL_MONTH, 0, "-7", {0, 7, 0, 0, 0, 0, 0, true}, "-0-7"},
        {SQL_INTERVAL_MONTH, 0, "14", {0, 14, 0, 0, 0, 0, 0, false}, "1-2"},
        {SQL_INTERVAL_DAY, 0, "12", {0, 0, 12, 0, 0, 0, 0, false}, "12 day"},
        {SQL_INTERVAL_HOUR, 0, "30", {0, 0, 0, 30, 0, 0, 0, false}, "30 hour"},
        {SQL_INTERVAL_MINUTE, 0, "-90", {0, 0, 0, 0, 90, 0, 0, true}, "-90 min"},
        {SQL_INTERVAL_SECOND, 6, "7.25", {0, 0, 0, 0, 0, 7, 250000, false}, "7.250000 second"},
        {SQL_INTERVAL_SECOND, 6, "-7", {0, 0, 0, 0, 0, 7, 0, true}, "-7 second"},
        {SQL_INTERVAL_YEAR_TO_MONTH, 0, "-1-6", {1, 6, 0, 0, 0, 0, 0, true}, "-1-6"},
        {SQL_INTERVAL_DAY_TO_HOUR, 0, "3 04", {0, 0, 3, 4, 0, 0, 0, false}, "3 4:0"},
        {SQL_INTERVAL_DAY_TO_MINUTE, 0, "12:30", {0, 0, 0, 12, 30, 0, 0, false}, "0 12:30"},
        {SQL_INTERVAL_DAY_TO_MINUTE, 0, "3 12:30", {0, 0, 3, 12, 30, 0, 0, false}, "3 12:30"},
        {SQL_INTERVAL_HOUR_TO_MINUTE, 0, "-100:05", {0, 0, 0, 100, 5, 0, 0, true}, "-100:5"},
        {SQL_INTERVAL_HOUR_TO_SECOND, 3, "25:00:01.5", {0, 0, 0, 25, 0, 1, 500, false}, "25:0:1.500"},
        {SQL_INTERVAL_HOUR_TO_SECOND, 6, "01:02:03", {0, 0, 0, 1, 2, 3, 0, false}, "1:2:3"},
        // digits beyond the column's precision are cut, the leading zeros kept
        {SQL_INTERVAL_HOUR_TO_SECOND, 6, "01:02:03.2000000", {0, 0, 0, 1, 2, 3, 200000, false}, "1:2:3.200000"},
        {SQL_INTERVAL_HOUR_TO_SECOND, 6, "01:02:03.0200009", {0, 0, 0, 1, 2, 3, 20000, false}, "1:2:3.020000"},
        // minutes and seconds go as H:M:S, since "M:S" alone reads as hours and minutes
        {SQL_INTERVAL_MINUTE_TO_SECOND, 6, "-5:07.25", {0, 0, 0, 0, 5, 7, 250000, true}, "-0:5:7.250000"},
        {SQL_INTERVAL_MINUTE_TO_SECOND, 6, "75:07", {0, 0, 0, 0, 75, 7, 0, false}, "1:15:7"},
    };
    for (const Case& c : cases) {
        // A new column for each case, so no field can be left over from the one before.
        IntervalColumn column(c.type, c.precision);
        EXPECT_EQ(column.Fetch(c.cell), c.fields) << c.cell;
        EXPECT_EQ(column.ParameterText(), c.parameter) << c.cell;
    }
}

TEST(IntervalsTest, MalformedTextOfTheKitsIntervalTypesFails)
{
    IntervalColumn year(SQL_INTERVAL_YEAR, 0);
    EXPECT_EQ(SqlStateOf([&] { year.Fetch("five"); }), "22018");
    IntervalColumn yearMonth(SQL_INTERVAL_YEAR_TO_MONTH, 0);
    // Both parts are numbers here; it is the colon in place of the dash that makes the text
    // malformed.
    EXPECT_EQ(SqlStateOf([&] { yearMonth.Fetch("1:2"); }), "22018");
}

TEST(IntervalsTest, DayToSecondParameterTextComesFromTheValue)
{
    Column column(SQL_INTERVAL_DAY_TO_SECOND, 6);
    // Filled directly with no cell fetched, so the text can only come from these fields. The last
    // number is 6 units at precision 6, hence ".000006".
    column.Binary<Kit::TDWDaySecondInterval>() = {2, 3, 4, 5, 6, true};
    const char* text = nullptr;
    int32_t length = 0;
    // False, unlike for the intervals in the table above: the text is not a new array for the
    // caller, so this test does not delete it.
    EXPECT_FALSE(KTypeUtilities::Stringify(column.value.get(), &text, &length, false));
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "-2 03:04:05.000006");
}

TEST(IntervalsTest, TypesWithoutAConversionAreRefused)
{
    Kit::SqlTypeMetadata metadata(SQL_TINYINT, false);
    auto value = Kestova::KSqlDataFactory().CreateNewSqlData(&metadata);
    const std::string cell = "1";
    try {
        KTypeUtilities::Convert(cell.data(), cell.size(), value.get(), 2, 0, -1, false);
        FAIL();
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "HY000");
        // The error's parameter is the SQL type's number in decimal, which tells which type was
        // refused.
        EXPECT_EQ(error.GetMessageParams().at(0).GetAsUTF8(), std::to_string(SQL_TINYINT));
    }
    const char* text = nullptr;
    int32_t length = 0;
    // A null value is refused with an error of the same SQLSTATE.
    EXPECT_EQ(SqlStateOf([&] { KTypeUtilities::Stringify(nullptr, &text, &length, false); }), "HY000");
}

} // namespace
