/*
 * Checks text parsing and printing of the date, time and timestamp types. Tables pair an input
 * with either its printed form or the SQLSTATE of its error, and CheckParse runs one entry through
 * Set and ToString for whichever type it is given. In these tables 22007 means that the text has
 * the wrong form, and 22008 that the form is right but a field is out of range. Separate tests
 * cover quiet failure, texts without a terminator and fraction digits.
 */
#include "ErrorException.h"
#include "TDWDate.h"
#include "TDWTime.h"
#include "TDWTimestamp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected outcome of parsing: the text written back, or the SQLSTATE of the error.
struct ParseCase {
    std::string text;
    // Exactly one of printed and error is set in each entry; the other is null.
    const char* printed;
    const char* error;
};

// Works for a type with a default constructor, Set(text, length, throw) and ToString.
template <typename T> void CheckParse(const ParseCase& c)
{
    T value;
    try {
        value.Set(c.text.data(), c.text.size(), true);
        if (c.error != nullptr) {
            ADD_FAILURE() << "accepted '" << c.text << "' as " << value.ToString();
            // Leaves before the comparison below, which would otherwise use a null printed text.
            return;
        }
        EXPECT_EQ(value.ToString(), c.printed) << c.text;
    } catch (const Kit::ErrorException& e) {
        if (c.error == nullptr) {
            ADD_FAILURE() << "rejected '" << c.text << "': " << e.what();
            return;
        }
        EXPECT_EQ(e.GetSqlState(), c.error) << c.text;
        // The error carries the input exactly as given, surrounding spaces included.
        EXPECT_EQ(e.GetMessageParams().at(0).GetAsUTF8(), c.text);
    }
}

// BC and a leading minus both give a negative year, but together they are a format error. Short
// fields are padded on output, so "44-3-5" prints as "0044-03-05", while a three-digit month is
// malformed.
const ParseCase DATES[] = {
    {"2016-02-29", "2016-02-29", nullptr}, // leap year
    {"2000-02-29", "2000-02-29", nullptr}, // divisible by 400
    {"1900-02-29", nullptr, "22008"},      // divisible by 100 only
    {"2015-02-29", nullptr, "22008"},
    {"2016-02-30", nullptr, "22008"},
    {"2016-04-31", nullptr, "22008"},
    {"2016-13-01", nullptr, "22008"},
    {"2016-00-10", nullptr, "22008"},
    {"2016-01-00", nullptr, "22008"},
    {" 0044-03-15 BC ", "-0044-03-15", nullptr},
    {"-0044-03-15", "-0044-03-15", nullptr},
    {"44-3-5", "0044-03-05", nullptr},
    {"9999-12-31", "9999-12-31", nullptr},
    {"-9999-01-01", "-9999-01-01", nullptr},
    {"10000-01-01", nullptr, "22008"},
    {"-0044-03-15 BC", nullptr, "22007"},
    {"2016-1-1x", nullptr, "22007"},
    {"2016/01/01", nullptr, "22007"},
    {"2016-001-01", nullptr, "22007"},
    {"", nullptr, "22007"},
    {"BC", nullptr, "22007"},
};

TEST(TDWDateTest, ParsesAndPrintsEdgeCases)
{
    for (const ParseCase& c : DATES) {
        CheckParse<Kit::TDWDate>(c);
    }
}

TEST(TDWDateTest, FailureLeavesTheValueAndCanBeQuiet)
{
    Kit::TDWDate date;
    EXPECT_EQ(date.ToString(), "1900-01-01");
    // With false as last argument a bad date returns false instead of throwing, and the old value
    // stays.
    EXPECT_FALSE(date.Set("2016-02-30", 10, false));
    EXPECT_EQ(date.ToString(), "1900-01-01");
    EXPECT_EQ(Kit::TDWDate::GetNumberDays(2024, 2), 29);
    EXPECT_EQ(Kit::TDWDate::GetNumberDays(2023, 2), 28);
    // A month outside the calendar gives 0 days, not an error.
    EXPECT_EQ(Kit::TDWDate::GetNumberDays(2023, 13), 0);
}

TEST(TDWDateTest, ReadsOnlyTheGivenLength)
{
    const char text[] = {'2', '0', '2', '4', '-', '0', '2', '-', '2', '9', '7'}; // not NUL-terminated
    Kit::TDWDate date;
    ASSERT_TRUE(date.Set(text, 10, true));
    EXPECT_EQ(date.Day, 29);
    // With all eleven characters the day would read "297", so reading past the length of 10 above
    // would have failed there too.
    EXPECT_FALSE(date.Set(text, sizeof(text), false));
}

// Up to nine fraction digits are accepted and a tenth is a format error. A fraction of zeros
// prints as none, and second 60 is out of range.
const ParseCase TIMES[] = {
    {"00:00:00", "00:00:00", nullptr},
    {"23:59:59", "23:59:59", nullptr},
    {"7:05:09", "07:05:09", nullptr},
    {"12:30:45.5", "12:30:45.5", nullptr},
    {"12:30:45.123456789", "12:30:45.123456789", nullptr},
    {"12:30:45.000", "12:30:45", nullptr},
    {"24:00:00", nullptr, "22008"},
    {"23:60:00", nullptr, "22008"},
    {"23:59:60", nullptr, "22008"},
    {"12:30:45.1234567890", nullptr, "22007"},
    {"12:30", nullptr, "22007"},
    {"12:30:45.", nullptr, "22007"},
    {"12:30:45+02", nullptr, "22007"},
    {"123:00:00", nullptr, "22007"},
};

TEST(TDWTimeTest, ParsesAndPrintsEdgeCases)
{
    for (const ParseCase& c : TIMES) {
        CheckParse<Kit::TDWTime>(c);
    }
}

TEST(TDWTimeTest, FractionDigitsOnOutput)
{
    Kit::TDWTime time;
    ASSERT_TRUE(time.Set("01:02:03.456789", 15, true));
    // The fraction counts billionths of a second, so .456789 is stored as 456789000.
    EXPECT_EQ(time.Fraction, 456789000u);
    EXPECT_EQ(time.ToString(0), "01:02:03");
    // Extra digits are cut, not rounded: .456789 would otherwise give .457.
    EXPECT_EQ(time.ToString(3), "01:02:03.456");
    EXPECT_EQ(time.ToString(9), "01:02:03.456789000");
}

// A date alone means midnight, and BC follows the time when there is one. A "T" separator or a
// zone offset is malformed.
const ParseCase TIMESTAMPS[] = {
    {"2015-06-01 12:30:45.5", "2015-06-01 12:30:45.5", nullptr},
    {"2015-06-01", "2015-06-01 00:00:00", nullptr},
    {"2016-02-29 23:59:59.999999999", "2016-02-29 23:59:59.999999999", nullptr},
    {"0044-03-15 12:00:00 BC", "-0044-03-15 12:00:00", nullptr},
    {"2015-06-01   08:00:00", "2015-06-01 08:00:00", nullptr},
    {"2015-06-01 24:00:00", nullptr, "22008"},
    {"2015-02-29 00:00:00", nullptr, "22008"},
    {"10000-01-01 00:00:00", nullptr, "22008"},
    {"2015-06-01 12:30", nullptr, "22007"},
    {"2015-06-01T12:30:00", nullptr, "22007"},
    {"2015-06-01 12:30:45.5+02", nullptr, "22007"},
};

TEST(TDWTimestampTest, ParsesAndPrintsEdgeCases)
{
    for (const ParseCase& c : TIMESTAMPS) {
        CheckParse<Kit::TDWTimestamp>(c);
    }
    Kit::TDWTimestamp stamp;
    EXPECT_EQ(stamp.ToString(), "1900-01-01 00:00:00");
    ASSERT_TRUE(stamp.Set("2015-06-01 12:30:45.5", 21, true));
    EXPECT_EQ(stamp.Fraction, 500000000u);
    EXPECT_EQ(stamp.ToString(6), "2015-06-01 12:30:45.500000");
}

} // namespace
