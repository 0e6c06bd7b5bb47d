/*
 * Checks the interval types by parsing a text and printing it back. Each table entry names a type,
 * and ParseAndPrint picks the matching round trip for it and turns an error into its SQLSTATE
 * after an exclamation mark. In the table 22015 stands for a field out of range and 22018 for a
 * malformed text. The last test looks at how fractions are stored and at reading a limited length.
 */
#include "ErrorException.h"
#include "TDWInterval.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

// Parses with the type's Set and prints with its ToString (6 fraction digits for the types
// with seconds); expected is the printed text, or the SQLSTATE after "!".
struct IntervalCase {
    // Must be one of the names in ParseAndPrint's map.
    const char* type;
    std::string text;
    std::string expected;
};

template <typename T> std::string RoundTrip(const std::string& text)
{
    T value;
    value.Set(text.data(), text.size(), true);
    return value.ToString();
}

// Passes 6 to both Set and ToString: the first scales the stored fraction and the second must use
// the same number of digits to print it.
template <typename T> std::string RoundTripScaled(const std::string& text)
{
    T value;
    value.Set(text.data(), text.size(), true, 6);
    return value.ToString(6);
}

std::string ParseAndPrint(const IntervalCase& c)
{
    const std::map<std::string, std::function<std::string(const std::string&)>> types = {
        {"single", RoundTrip<Kit::TDWSingleFieldInterval>},
        {"year-month", RoundTrip<Kit::TDWYearMonthInterval>},
        {"day-hour", RoundTrip<Kit::TDWDayHourInterval>},
        {"day-minute", RoundTrip<Kit::TDWDayMinuteInterval>},
        {"hour-minute", RoundTrip<Kit::TDWHourMinuteInterval>},
        {"second", RoundTripScaled<Kit::TDWSecondInterval>},
        {"hour-second", RoundTripScaled<Kit::TDWHourSecondInterval>},
        {"minute-second", RoundTripScaled<Kit::TDWMinuteSecondInterval>},
        {"day-second", RoundTripScaled<Kit::TDWDaySecondInterval>},
    };
    try {
        // An unknown type name throws std::out_of_range, which the handler below does not catch,
        // so a typing error in the table fails the test instead of passing as an SQLSTATE.
        return types.at(c.type)(c.text);
    } catch (const Kit::ErrorException& e) {
        // The mark keeps an error state from being mistaken for a printed interval.
        return "!" + e.GetSqlState();
    }
}

// The leading field may have nine digits, so 1000000000 overflows, while the later fields keep
// their clock or calendar range: months to 11, hours to 23, minutes and seconds to 59. The sign is
// kept even when the leading field is zero, as in "-0-11". Surplus fraction digits are cut, so
// 7.1234567 gives 7.123456, but a tenth digit is malformed.
const IntervalCase CASES[] = {
    {"single", "42", "42"},
    {"single", "-7", "-7"},
    {"single", "3 days", "3"},
    {"single", "5 hour", "5"},
    {"single", "999999999", "999999999"},
    {"single", "1000000000", "!22015"},
    {"single", "5 fortnights", "!22018"},
    {"single", "", "!22018"},
    {"year-month", "1-2", "1-02"},
    {"year-month", "-0-11", "-0-11"},
    {"year-month", "1-12", "!22015"},
    {"year-month", "1-", "!22018"},
    {"day-hour", "3 04", "3 04"},
    {"day-hour", "-3 23", "-3 23"},
    {"day-hour", "3 24", "!22015"},
    {"day-minute", "3 12:30", "3 12:30"},
    {"day-minute", "3 12:60", "!22015"},
    {"hour-minute", "100:59", "100:59"},
    {"hour-minute", "1:5", "1:05"},
    {"second", "7.25", "7.250000"},
    {"second", "-0.000001", "-0.000001"},
    {"second", "7.1234567", "7.123456"},
    {"second", "7.25 seconds", "7.250000"},
    {"hour-second", "-5:07:09.5", "-5:07:09.500000"},
    {"hour-second", "5:07:60", "!22015"},
    {"minute-second", "-5:07.25", "-5:07.250000"},
    {"minute-second", "5:07.1234567890", "!22018"},
    {"day-second", "3 04:05:06.5", "3 04:05:06.500000"},
    {"day-second", "-1 00:00:00", "-1 00:00:00.000000"},
    {"day-second", "  +2 23:59:59.999999  ", "2 23:59:59.999999"},
    {"day-second", "3x04:05:06", "!22018"},
    {"day-second", "3 04:05", "!22018"},
    {"day-second", "3 24:00:00", "!22015"},
    {"day-second", "--3 04:05:06", "!22018"},
};

TEST(TDWIntervalTest, ParsesAndPrintsEdgeCases)
{
    for (const IntervalCase& c : CASES) {
        EXPECT_EQ(ParseAndPrint(c), c.expected) << c.type << " '" << c.text << "'";
    }
}

TEST(TDWIntervalTest, FractionKeptAsWrittenOrScaled)
{
    Kit::TDWSecondInterval raw;
    ASSERT_TRUE(raw.Set("7.25", 4, true));
    // Without a scale the fraction is the plain number after the point, so .25 is stored as 25.
    EXPECT_EQ(raw.Fraction, 25u);
    ASSERT_TRUE(raw.Set("7.05", 4, true, 3));
    // With scale 3 the digits 05 become 050, stored as 50. Printing must use the same scale to
    // bring the leading zero back.
    EXPECT_EQ(raw.Fraction, 50u);
    EXPECT_EQ(raw.ToString(3), "7.050");
    EXPECT_EQ(raw.ToString(0), "7");

    Kit::TDWDaySecondInterval value;
    value.Day = 1;
    // With false as third argument an incomplete text is refused without an exception.
    EXPECT_FALSE(value.Set("1 2", 3, false));
    EXPECT_EQ(value.Day, 1u);
    // Only the given length is read: the trailing "9" is not part of the text.
    ASSERT_TRUE(value.Set("1 02:03:04.59", 12, true, 6));
    // The twelve characters end in ".5", which at scale 6 is 500000; reading the 9 would give
    // 590000.
    EXPECT_EQ(value.Fraction, 500000u);
}

} // namespace
