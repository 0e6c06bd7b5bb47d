#include "ApiText.h"
#include "ErrorException.h"
#include "WideChars.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// U+00FC, U+20AC and U+1F600: two, three and four UTF-8 bytes, the last a surrogate pair in UTF-16
const std::string kText = "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";

class WideUnits : public ::testing::TestWithParam<Kit::WideUnit> {
protected:
    void SetUp() override { Kit::SetWideUnit(GetParam()); }
    void TearDown() override { Kit::SetWideUnit(Kit::WideUnit::Utf16); }
};

TEST_P(WideUnits, RoundTripKeepsEveryCharacter)
{
    const auto bytes = Kit::Utf8ToWideBytes(kText);
    EXPECT_EQ(GetParam() == Kit::WideUnit::Utf16 ? 8u : 12u, bytes.size());
    EXPECT_EQ(kText, Kit::WideToUtf8(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size() / Kit::WideUnitBytes())));
    std::basic_string<unsigned char> terminated = bytes + std::basic_string<unsigned char>(4, 0);
    EXPECT_EQ(kText, Kit::WideToUtf8(terminated.data(), -1));
}

TEST_P(WideUnits, TruncationKeepsWholeCharacters)
{
    unsigned char buffer[16];
    SQLLEN full = 0;
    const std::size_t unit = Kit::WideUnitBytes();
    // room for two units and the terminator: the pair of the last character never gets split
    const Kit::OutText out = Kit::OutText::InChars(buffer, 3, true);
    EXPECT_TRUE(out.Write(kText, &full));
    EXPECT_EQ(static_cast<SQLLEN>(Kit::Utf8ToWideBytes(kText).size()), full);
    EXPECT_EQ("\xC3\xBC\xE2\x82\xAC", Kit::WideToUtf8(buffer, -1));
    std::memset(buffer, 0xFF, sizeof(buffer));
    EXPECT_TRUE(Kit::OutText::InChars(buffer, 1, true).Write(kText, &full));
    EXPECT_EQ(0, std::memcmp(buffer, "\0\0\0\0", unit));  // only the terminator fits
}

INSTANTIATE_TEST_SUITE_P(Units, WideUnits, ::testing::Values(Kit::WideUnit::Utf16, Kit::WideUnit::Utf32));

TEST(WideChars, IllFormedInputBecomesReplacementCharacters)
{
    Kit::SetWideUnit(Kit::WideUnit::Utf16);
    const char16_t loneSurrogate[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ("a\xEF\xBF\xBD" "b", Kit::WideToUtf8(loneSurrogate, -1));
    const auto bytes = Kit::Utf8ToWideBytes("x\xC3");  // cut in the middle of a character
    EXPECT_EQ("x\xEF\xBF\xBD", Kit::WideToUtf8(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size() / 2)));
}

TEST(WideChars, NarrowTruncationStopsBeforeACutCharacter)
{
    char buffer[4];
    SQLLEN full = 0;
    EXPECT_TRUE(Kit::OutText(buffer, sizeof(buffer), false).Write("a" + kText, &full));
    EXPECT_STREQ("a\xC3\xBC", buffer);
    EXPECT_EQ(10, full);
    EXPECT_FALSE(Kit::OutText(nullptr, 0, false).Write(kText, &full));  // only the length asked for
    EXPECT_EQ(9, full);
}

TEST(WideChars, ReadTextRefusesBadLengths)
{
    EXPECT_EQ("ab", Kit::ReadText("abc", 2, false));
    EXPECT_EQ("", Kit::ReadText(nullptr, SQL_NTS, false));
    EXPECT_THROW(Kit::ReadText("abc", -7, false), Kit::ErrorException);
}

// A statement's text is read in place; no text must still read as an empty text, not a null one.
TEST(WideChars, ReadTextViewLeavesANarrowTextInPlace)
{
    const char* const text = "abc";
    std::string converted;
    EXPECT_EQ(text, Kit::ReadTextView(text, 2, false, converted).data());
    EXPECT_EQ(2u, Kit::ReadTextView(text, 2, false, converted).size());
    EXPECT_NE(nullptr, Kit::ReadTextView(nullptr, SQL_NTS, false, converted).data());
    EXPECT_THROW(Kit::ReadTextView(text, -7, false, converted), Kit::ErrorException);
}

} // namespace
