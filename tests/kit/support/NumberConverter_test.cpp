/*
 * Checks conversion between text and numbers in both directions. Parsing takes a flag that chooses
 * between throwing and returning a substitute value, and the tests try both along with the limits
 * of each integer width. Malformed integers give SQLSTATE 22018 and well-formed ones out of range
 * give 22003. Formatting writes into a caller's buffer, and the tests check the length, the space
 * needed for the terminator and that floating-point values read back unchanged.
 */
#include "ErrorException.h"
#include "NumberConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using Kit::NumberConverter;

namespace {

// Result of parsing: the value, or the SQLSTATE of the error.
struct IntCase {
    std::string text;
    // Wider than the 32-bit result, and left at 0 where an error is expected.
    int64_t value;
    const char* error;
};

// Blanks and tabs around the number are skipped, but not inside it. A number too long even for 64
// bits still counts as out of range, not as malformed. Fractions and hexadecimal are refused.
const IntCase INT32_CASES[] = {
    {"42", 42, nullptr},
    {" -17\t", -17, nullptr},
    {"+8", 8, nullptr},
    {"2147483647", 2147483647, nullptr},
    {"-2147483648", -2147483648LL, nullptr},
    {"2147483648", 0, "22003"},
    {"-2147483649", 0, "22003"},
    {"99999999999999999999999", 0, "22003"},
    {"", 0, "22018"},
    {"-", 0, "22018"},
    {"1 2", 0, "22018"},
    {"12.5", 0, "22018"},
    {"0x10", 0, "22018"},
};

TEST(NumberConverterTest, Int32ParsingTable)
{
    for (const IntCase& c : INT32_CASES) {
        if (c.error == nullptr) {
            EXPECT_EQ(NumberConverter::ConvertStringToInt32(c.text, true), c.value) << c.text;
            continue;
        }
        try {
            NumberConverter::ConvertStringToInt32(c.text, true);
            // Reached only if the call above did not throw; without it an accepted bad text would
            // pass unnoticed.
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const Kit::ErrorException& e) {
            EXPECT_EQ(e.GetSqlState(), c.error) << c.text;
        }
    }
}

TEST(NumberConverterTest, LimitsOfEachWidth)
{
    EXPECT_EQ(NumberConverter::ConvertStringToInt8("-128", true), -128);
    // One past the upper limit of 127, which catches a value that wraps round to -128.
    EXPECT_THROW(NumberConverter::ConvertStringToInt8("128", true), Kit::ErrorException);
    EXPECT_EQ(NumberConverter::ConvertStringToUInt8("255", true), 255);
    EXPECT_EQ(NumberConverter::ConvertStringToInt16("-32768", true), -32768);
    EXPECT_EQ(NumberConverter::ConvertStringToUInt16("65535", true), 65535);
    EXPECT_EQ(NumberConverter::ConvertStringToInt64("-9223372036854775808", true),
              std::numeric_limits<int64_t>::min());
    EXPECT_THROW(NumberConverter::ConvertStringToInt64("9223372036854775808", true), Kit::ErrorException);
    EXPECT_EQ(NumberConverter::ConvertStringToUInt64("18446744073709551615", true),
              std::numeric_limits<uint64_t>::max());
    EXPECT_THROW(NumberConverter::ConvertStringToUInt64("18446744073709551616", true), Kit::ErrorException);
    // A minus sign alone does not rule out an unsigned result: "-0" is 0, while "-1" is out of
    // range.
    EXPECT_EQ(NumberConverter::ConvertStringToUInt64("-0", true), 0u);
    EXPECT_THROW(NumberConverter::ConvertStringToUInt32("-1", true), Kit::ErrorException);
}

TEST(NumberConverterTest, WithoutThrowGivesZeroOrTheNearestLimit)
{
    EXPECT_EQ(NumberConverter::ConvertStringToInt32("abc", false), 0);
    // Out of range gives the nearest limit, so 70000 becomes 32767 and -3 becomes 0 for an
    // unsigned type. Text that is no number gives 0 as well, so a caller who passes false can't
    // tell a failure from a real 0.
    EXPECT_EQ(NumberConverter::ConvertStringToInt16("70000", false), 32767);
    EXPECT_EQ(NumberConverter::ConvertStringToInt16("-70000", false), -32768);
    EXPECT_EQ(NumberConverter::ConvertStringToUInt32("-3", false), 0u);
}

TEST(NumberConverterTest, ReadsNoFurtherThanTheLength)
{
    const char text[] = {'1', '2', '3', '4'}; // not NUL-terminated
    EXPECT_EQ(NumberConverter::ConvertStringToInt32(text, 2, true), 12);
    EXPECT_EQ(NumberConverter::ConvertStringToInt64(text, sizeof(text), true), 1234);
    EXPECT_DOUBLE_EQ(NumberConverter::ConvertStringToDouble(text, 3, true), 123.0);
    // A length of zero is treated like an empty text, whatever the pointer refers to.
    EXPECT_THROW(NumberConverter::ConvertStringToInt32(text, 0, true), Kit::ErrorException);
}

TEST(NumberConverterTest, DoubleParsingTable)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {{"1.5", 1.5},   {"-2.25e3", -2250}, {".5", 0.5},       {" 7 ", 7},
                          {"1E-3", 0.001}, {"+4", 4},         {"-0", 0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(NumberConverter::ConvertStringToDouble(c.text, true), c.value) << c.text;
    }
    EXPECT_TRUE(std::isinf(NumberConverter::ConvertStringToDouble("Infinity", true)));
    EXPECT_LT(NumberConverter::ConvertStringToDouble("-Infinity", true), 0);
    // NaN compares unequal even to itself, so it is checked with isnan instead of a place in the
    // table.
    EXPECT_TRUE(std::isnan(NumberConverter::ConvertStringToDouble("NaN", true)));
    // A comma is not a decimal point, and an exponent needs digits before it.
    for (const char* bad : {"", "1.2.3", "e5", "--1", "1,5", "abc"}) {
        EXPECT_THROW(NumberConverter::ConvertStringToDouble(bad, true), Kit::ErrorException) << bad;
    }
    // Too large a value is an error and does not turn into infinity, although "Infinity" itself is
    // accepted.
    EXPECT_THROW(NumberConverter::ConvertStringToDouble("1e999", true), Kit::ErrorException);
}

TEST(NumberConverterTest, FormatsIntegersAndFloatsExactly)
{
    char buffer[26];
    // The result is the number of characters written, without the terminator.
    EXPECT_EQ(NumberConverter::ConvertToString(int64_t(-42), buffer, sizeof(buffer)), 3u);
    EXPECT_STREQ(buffer, "-42");
    // Size 21 is the exact fit: a sign, 19 digits and the terminator.
    EXPECT_EQ(NumberConverter::ConvertToString(std::numeric_limits<int64_t>::min(), buffer, 21), 20u);
    EXPECT_STREQ(buffer, "-9223372036854775808");
    // Five digits fill the buffer of 5 and leave no room for the terminator, so the call throws
    // instead of cutting the number.
    EXPECT_THROW(NumberConverter::ConvertToString(int64_t(12345), buffer, 5), Kit::ErrorException);

    NumberConverter::ConvertDouble64ToCharArray(0.1, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "0.1");
    // A float must be printed with float precision; widened to double first, 0.1f would show as
    // about 0.100000001.
    NumberConverter::ConvertDouble32ToCharArray(0.1f, buffer, 25);
    EXPECT_STREQ(buffer, "0.1");
    // The largest finite magnitude is checked by reading the text back, so its exact spelling is
    // left open.
    NumberConverter::ConvertDouble64ToCharArray(-1.7976931348623157e308, buffer, sizeof(buffer));
    EXPECT_DOUBLE_EQ(NumberConverter::ConvertStringToDouble(buffer, true), -1.7976931348623157e308);
    NumberConverter::ConvertDouble64ToCharArray(-std::numeric_limits<double>::infinity(), buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "-Infinity");

    EXPECT_EQ(NumberConverter::GetNumberOfDigits(int64_t(0)), 1u);
    // The sign is not counted, so -1000 has four digits, and zero counts as one.
    EXPECT_EQ(NumberConverter::GetNumberOfDigits(int64_t(-1000)), 4u);
    EXPECT_EQ(NumberConverter::GetNumberOfDigits(std::numeric_limits<uint64_t>::max()), 20u);
    EXPECT_EQ(NumberConverter::ConvertInt32ToWString(-7), Kit::WString("-7"));
    EXPECT_EQ(NumberConverter::ConvertWStringToUInt32(Kit::WString("12001"), true), 12001u);
}

} // namespace
