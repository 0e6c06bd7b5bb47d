/*
 * Checks the exact decimal type by parsing texts, printing them back and comparing the scale,
 * which is the number of digits after the point. Values beyond 38 digits or places must keep every
 * digit as well. Further tests cover conversion to double and character arrays, failed parsing,
 * integers and a value of 1000 digits.
 */
#include "ErrorException.h"
#include "TDWExactNumericType.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Kit::TDWExactNumericType;

namespace {

struct NumericCase {
    std::string text;
    const char* printed;
    uint32_t scale;
    // Null for a text that must parse; printed is null when an error is expected.
    const char* error;
};

const NumericCase CASES[] = {
    {"0", "0", 0, nullptr},
    {"1.50", "1.50", 2, nullptr},
    {"-0.5", "-0.5", 1, nullptr},
    {" +42 ", "42", 0, nullptr},
    {".5", "0.5", 1, nullptr},
    {"5.", "5", 0, nullptr},
    {"-0.00", "0.00", 2, nullptr},
    {"000123.4500", "123.4500", 4, nullptr},
    {"1.5e3", "1500", 0, nullptr},
    {"15E-3", "0.015", 3, nullptr},
    {"99999999999999999999999999999999999999", "99999999999999999999999999999999999999", 0, nullptr},
    {"-0.00000000000000000000000000000000000001", "-0.00000000000000000000000000000000000001", 38, nullptr},
    // wider than 38 digits or 38 places: every digit kept
    {"999999999999999999999999999999999999999", "999999999999999999999999999999999999999", 0, nullptr},
    {"690000000000000000000000000000000000000", "690000000000000000000000000000000000000", 0, nullptr},
    {"1e38", "100000000000000000000000000000000000000", 0, nullptr},
    {"1e-39", "0.000000000000000000000000000000000000001", 39, nullptr},
    {"-12345678901234567890123456789012345678901234567890.0100", "-12345678901234567890123456789012345678901234567890.0100", 4, nullptr},
    {"", nullptr, 0, "22018"},
    {".", nullptr, 0, "22018"},
    {"-", nullptr, 0, "22018"},
    {"1.2.3", nullptr, 0, "22018"},
    {"1e", nullptr, 0, "22018"},
    {"12abc", nullptr, 0, "22018"},
    {"NaN", nullptr, 0, "22018"},
};

TEST(TDWExactNumericTypeTest, ParsesAndPrintsEdgeCases)
{
    for (const NumericCase& c : CASES) {
        TDWExactNumericType value;
        try {
            value.Set(c.text.data(), c.text.size(), true);
            // Stops the test when a bad text is accepted, so the null printed text is never
            // compared.
            ASSERT_EQ(c.error, nullptr) << "accepted '" << c.text << "' as " << value.ToString();
            EXPECT_EQ(value.ToString(), c.printed) << c.text;
            EXPECT_EQ(value.GetScale(), c.scale) << c.text;
        } catch (const Kit::ErrorException& e) {
            ASSERT_NE(c.error, nullptr) << "rejected '" << c.text << "': " << e.what();
            EXPECT_EQ(e.GetSqlState(), c.error) << c.text;
        }
    }
}

TEST(TDWExactNumericTypeTest, TextFormsAndConversions)
{
    TDWExactNumericType value;
    ASSERT_TRUE(value.Set("-0.25", 5, true));
    // The argument decides whether a zero is written before the point.
    EXPECT_EQ(value.ToString(false), "-.25");
    EXPECT_TRUE(value.IsNegative());
    // Precision counts the digits 2 and 5; the zero before the point is left out.
    EXPECT_EQ(value.GetPrecision(), 2u);
    EXPECT_DOUBLE_EQ(value.ToDouble(), -0.25);
    size_t length = 0;
    // The caller owns the returned array and must release it with delete[]. The length leaves out
    // the terminator.
    std::unique_ptr<char[]> text(value.ToCharArray(true, length));
    EXPECT_STREQ(text.get(), "-0.25");
    EXPECT_EQ(length, 5u);

    EXPECT_FALSE(value.Set("x", 1, false));
    // The failed parse above must leave the earlier value untouched.
    EXPECT_EQ(value.ToString(), "-0.25");

    // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal.
    value.Set(int64_t(-9223372036854775807LL - 1));
    EXPECT_EQ(value.ToString(), "-9223372036854775808");
    EXPECT_EQ(value.GetPrecision(), 19u);

    const char unterminated[] = {'1', '2', '.', '5', '9'};
    // Only four of the five characters belong to the text, so the final 9 must not appear.
    ASSERT_TRUE(value.Set(unterminated, 4, true));
    EXPECT_EQ(value.ToString(), "12.5");
}

TEST(TDWExactNumericTypeTest, WideValuesKeepEveryDigit)
{
    const std::string digits = "9" + std::string(998, '0') + "1";  // 1000 digits
    // The point follows the first 200 of the 1000 digits, which leaves a scale of 800 and a
    // magnitude of about 9 * 10^199. The final 1 is far too small to show in the double, but must
    // survive in the text.
    const std::string text = "-" + digits.substr(0, 200) + "." + digits.substr(200);
    TDWExactNumericType value;
    ASSERT_TRUE(value.Set(text.data(), text.size(), true));
    EXPECT_TRUE(value.IsWide());
    EXPECT_TRUE(value.IsNegative());
    EXPECT_EQ(value.GetPrecision(), 1000u);
    EXPECT_EQ(value.GetScale(), 800u);
    EXPECT_EQ(value.ToString(), text);
    EXPECT_DOUBLE_EQ(value.ToDouble(), -9e199);

    value.Set(int64_t(7));
    // Setting a small integer must leave the wide form, with no digits carried over from the long
    // value.
    EXPECT_FALSE(value.IsWide());
    EXPECT_EQ(value.ToString(), "7");
}

} // namespace
