/*
 * Tests WString's conversions between encodings and its text operations. Table-driven suites send
 * valid texts through every listed encoding and malformed bytes through both the throwing and the
 * replacing form. A further test compares UTF-8 decoding with ICU, which serves as the reference.
 * The rest covers null against empty, comparison, searching, replacing and case mapping. The ANSI
 * encoding is shared static state, so a test that changes it has to set it back.
 */
#include "ErrorException.h"
#include "WString.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <map>
#include <optional>
#include <string>

using Kit::WString;

namespace {

struct RoundTripCase {
    // Also becomes the suffix of the generated test name, so it must be unique in its table and
    // hold only letters, digits and underscores.
    const char* name;
    std::string utf8;
};

// Texts from ASCII through two- and three-byte forms to characters beyond the BMP, which
// UTF-16 holds as surrogate pairs.
const RoundTripCase ROUND_TRIPS[] = {
    {"ascii", "plain text"},
    {"empty", ""},
    {"latin", "Gr\xC3\xBC\xC3\x9F" "e"},
    {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC"},
    {"emoji", "a\xF0\x9F\x98\x80z"},
    {"music", "\xF0\x9D\x84\x9E"},
};

// GoogleTest finds this overload by argument type and prints the short name instead of the raw
// bytes.
void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << c.name;
}

class WStringRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(WStringRoundTrip, ThroughEveryEncoding)
{
    const std::string& utf8 = GetParam().utf8;
    WString text(utf8);
    EXPECT_EQ(text.GetAsUTF8(), utf8);
    // The ANSI pass can succeed for the CJK and emoji texts only while the ANSI encoding is able
    // to hold them, as UTF-8 is.
    for (Kit::EncodingType encoding : {Kit::ENC_UTF8, Kit::ENC_UTF16, Kit::ENC_UTF32, Kit::ENC_ANSI}) {
        std::string bytes = text.ToBytes(encoding);
        WString back(bytes.data(), bytes.size(), encoding);
        EXPECT_TRUE(back.IsEqual(text)) << "encoding " << encoding;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, WStringRoundTrip, ::testing::ValuesIn(ROUND_TRIPS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WStringTest, NonBmpCharacterIsTwoUnitsInUtf16AndOneInUtf32)
{
    // U+1F600 lies beyond 0xFFFF: 0x1F600 - 0x10000 = 0xF600, which splits into the surrogates
    // D83D and DE00, so the length of 2 counts UTF-16 units, not characters.
    WString text("\xF0\x9F\x98\x80");
    EXPECT_EQ(text.GetLength(), 2);
    EXPECT_EQ(text.GetAsUTF32(), std::u32string(U"\U0001F600"));
    EXPECT_EQ(text.ToBytes(Kit::ENC_UTF32).size(), 4u);
}

struct InvalidCase {
    const char* name;
    std::string bytes;
    Kit::EncodingType encoding;
};

// The UTF-16 and UTF-32 rows are little-endian and pass a length because they contain zero bytes:
// 00 D8 is the unit D800 followed by a plain "a", and 00 00 11 00 is 0x110000, one past the last
// code point. Literals are split where a following letter such as "a" would otherwise be read as
// part of the hex escape.
const InvalidCase INVALID_INPUTS[] = {
    {"truncated_utf8", "ab\xE6\x97", Kit::ENC_UTF8},
    {"stray_continuation", "\x80" "abc", Kit::ENC_UTF8},
    {"overlong_utf8", "\xC0\xAF", Kit::ENC_UTF8},
    {"encoded_surrogate_utf8", "\xED\xA0\x80", Kit::ENC_UTF8},
    {"lone_high_surrogate", std::string("\x00\xD8" "a\x00", 4), Kit::ENC_UTF16},
    {"odd_utf16_length", std::string("a\x00" "b", 3), Kit::ENC_UTF16},
    {"utf32_beyond_unicode", std::string("\x00\x00\x11\x00", 4), Kit::ENC_UTF32},
};

void PrintTo(const InvalidCase& c, std::ostream* out)
{
    *out << c.name;
}

class WStringInvalidInput : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(WStringInvalidInput, ThrowsInvalidCharacterValue)
{
    const InvalidCase& c = GetParam();
    try {
        WString text(c.bytes.data(), c.bytes.size(), c.encoding);
        FAIL() << "accepted malformed input";
    } catch (const Kit::ErrorException& e) {
        EXPECT_EQ(e.GetSqlState(), "22018");
        EXPECT_EQ(e.GetMessageKeyOrText(), WString("InvalidCharacterEncoding"));
    }
}

TEST_P(WStringInvalidInput, ReplacingFormSubstitutesInsteadOfThrowing)
{
    const InvalidCase& c = GetParam();
    WString text = WString::FromBytesReplacing(c.bytes.data(), c.bytes.size(), c.encoding);
    EXPECT_FALSE(text.IsNull());
    // Only the presence of U+FFFD is checked here; the exact number of replacements for UTF-8 is
    // compared with ICU further down.
    EXPECT_NE(text.Find(u'\xFFFD'), WString::npos);
}

INSTANTIATE_TEST_SUITE_P(Inputs, WStringInvalidInput, ::testing::ValuesIn(INVALID_INPUTS),
                         [](const auto& info) { return std::string(info.param.name); });

// ICU decoding the whole text at once: what every UTF-8 input must give, whether it starts with
// ASCII, holds none or mixes it with longer forms. Nothing when ICU rejects it.
std::optional<std::u16string> IcuDecode(const std::string& utf8, bool replace)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    // With U_SENTINEL as substitute ICU reports malformed input as an error; with 0xFFFD it
    // replaces it and goes on.
    const UChar32 sub = replace ? 0xFFFD : U_SENTINEL;
    // The first call has no buffer and only measures. A buffer overflow is therefore the normal
    // outcome for non-empty text, while other failures mean the input was rejected.
    u_strFromUTF8WithSub(nullptr, 0, &needed, utf8.data(), static_cast<int32_t>(utf8.size()), sub, nullptr,
                         &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return std::nullopt;
    }
    std::u16string out(static_cast<size_t>(needed), u'\0');
    // ICU functions return at once when status already holds a failure, so the overflow must be
    // cleared before the second call.
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), needed, &needed, utf8.data(),
                         static_cast<int32_t>(utf8.size()), sub, nullptr, &status);
    // The buffer has no room for a terminator, which ICU reports as a warning; U_FAILURE does not
    // count warnings.
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return out;
}

std::string IcuEncode(const std::u16string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    const UChar* units = reinterpret_cast<const UChar*>(text.data());
    const int32_t count = static_cast<int32_t>(text.size());
    // Measures first and fills afterwards, as IcuDecode does; the overflow from this call is
    // expected and is cleared below.
    u_strToUTF8WithSub(nullptr, 0, &needed, units, count, 0xFFFD, nullptr, &status);
    std::string out(static_cast<size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), needed, &needed, units, count, 0xFFFD, nullptr, &status);
    return out;
}

TEST(WStringTest, Utf8DecodingAgreesWithIcuOnEveryMixOfAsciiAndOtherBytes)
{
    // Valid and malformed pieces are mixed, and joining can change which is which: "\xE6\x97" and
    // "\x80" are both malformed alone, but together they form the valid character U+65C0. So ICU,
    // not this table, decides what each text should give. The empty piece lets the others stand
    // alone, and the zero byte needs its explicit length.
    const std::string pieces[] = {
        "", "a", "SELECT 1", "\xC3\xBC", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\x80", "\xC0\xAF", "\xED\xA0\x80",
        "\xE6\x97", "\xF4\x90\x80\x80", "\xFF", std::string("\0", 1),
    };
    for (const std::string& first : pieces) {
        for (const std::string& second : pieces) {
            // The "x" and "y" put ASCII between and after the pieces, so a decoder that treats
            // ASCII runs separately has to switch in both directions.
            for (const std::string& text : {first + second, first + "x" + second + "y", second + first + second}) {
                SCOPED_TRACE(::testing::PrintToString(text));
                const std::optional<std::u16string> strict = IcuDecode(text, false);
                if (strict) {
                    const WString decoded(text.data(), text.size(), Kit::ENC_UTF8);
                    EXPECT_EQ(decoded.GetUTF16(), *strict);
                    EXPECT_EQ(decoded.GetAsUTF8(), IcuEncode(*strict));
                    EXPECT_EQ(WString(text).GetUTF16(), *strict);
                } else {
                    EXPECT_THROW(WString(text.data(), text.size(), Kit::ENC_UTF8), Kit::ErrorException);
                    // Braces are needed: as a statement, WString(text) would declare a new
                    // variable called text instead of converting this one.
                    EXPECT_THROW(WString{text}, Kit::ErrorException);
                }
                const WString replaced = WString::FromBytesReplacing(text.data(), text.size(), Kit::ENC_UTF8);
                // With replacement ICU has no reason to reject the text; if it did, value() would
                // throw and fail the test.
                EXPECT_EQ(replaced.GetUTF16(), IcuDecode(text, true).value());
                EXPECT_EQ(replaced.GetAsUTF8(), IcuEncode(replaced.GetUTF16()));
            }
        }
    }
}

TEST(WStringTest, AnsiEncodingIsConfigurable)
{
    // Stays in force for the whole program until it is set again below.
    Kit::EncodingInfo::SetAnsiEncodingName("ISO-8859-1");
    WString text("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(text.GetAsAnsiString(), "\xE9t\xE9");
    EXPECT_TRUE(WString("\xE9t\xE9", 3, Kit::ENC_ANSI).IsEqual(text));
    // A character the encoding lacks becomes its substitution character, never a crash.
    EXPECT_EQ(WString("\xE6\x97\xA5").GetAsAnsiString(), "\x1A");
    // Puts UTF-8 back so that tests running later do not depend on the order. The checks above are
    // EXPECT, not ASSERT, so a mismatch does not skip this line.
    Kit::EncodingInfo::SetAnsiEncodingName("UTF-8");
    EXPECT_THROW(Kit::EncodingInfo::SetAnsiEncodingName("no-such-encoding"), Kit::ErrorException);
}

TEST(WStringTest, NullIsDistinctFromEmpty)
{
    WString null;
    WString empty("");
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(empty.IsNull());
    EXPECT_TRUE(null.IsEmpty());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(null.IsEqual(empty));
    // Null sorts before empty, which keeps the two apart as keys in ordered containers.
    EXPECT_LT(null.Compare(empty), 0);
    EXPECT_TRUE(WString(static_cast<const char*>(nullptr)).IsNull());
    // Concatenation yields a real string even when both sides are null.
    EXPECT_FALSE((null + null).IsNull());
}

TEST(WStringTest, CompareWithAndWithoutCase)
{
    EXPECT_LT(WString("ABC").Compare("abc"), 0);
    EXPECT_EQ(WString("ServerName").Compare("SERVERNAME", false), 0);
    // Caseless comparison folds the sharp s to "ss", so 6 units equal 7; unequal lengths must not
    // be taken as unequal texts.
    EXPECT_TRUE(WString("Stra\xC3\x9F" "e").IsEqual("STRASSE", false));
    EXPECT_FALSE(WString("abc").IsEqual("abd", false));

    // Keys that differ only in case are one entry, so the second assignment overwrites the first.
    std::map<WString, int, WString::CaseInsensitiveComparator> settings;
    settings[WString("UID")] = 1;
    settings[WString("uid")] = 2;
    EXPECT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[WString("Uid")], 2);
}

TEST(WStringTest, FindSubstrReplace)
{
    // Offsets: "emp" at 0, "_" at 3, "x" at 4, "%" at 5, "emp" again at 6; the length is 9.
    WString text("emp_x%emp");
    EXPECT_EQ(text.Find("emp"), 0);
    EXPECT_EQ(text.Find("emp", 1), 6);
    EXPECT_EQ(text.Find("zz"), WString::npos);
    EXPECT_EQ(text.Find(u'%'), 5);
    EXPECT_EQ(text.Find(u'%', 20), WString::npos);
    EXPECT_EQ(text.Substr(4, 1), WString("x"));
    EXPECT_EQ(text.Substr(6), WString("emp"));
    EXPECT_EQ(text.Substr(6, 100), WString("emp"));
    // A start beyond the end gives empty text, whereas CharAt(9), one past the last unit, throws.
    EXPECT_TRUE(text.Substr(50).IsEmpty());

    WString quoted("it's 'x'");
    EXPECT_EQ(quoted.Replace("'", "''"), 3);
    EXPECT_EQ(quoted, WString("it''s ''x''"));
    WString backslashes("a\\b");
    // The replacement contains the pattern, so the search must resume behind the inserted text;
    // otherwise it would match its own output again.
    EXPECT_EQ(backslashes.Replace("\\", "\\\\"), 1);
    EXPECT_EQ(backslashes, WString("a\\\\b"));
    // An empty pattern matches nowhere, so the count is 0.
    EXPECT_EQ(backslashes.Replace("", "x"), 0);
    EXPECT_EQ(text.CharAt(3), u'_');
    EXPECT_THROW(text.CharAt(9), Kit::ErrorException);
}

TEST(WStringTest, CaseMappingTrimAndConcatenation)
{
    WString word("Stra\xC3\x9F" "e");
    // Upper-casing can lengthen the text, here from 6 units to 7, so it cannot be done unit by
    // unit in place.
    EXPECT_EQ(WString(word).ToUpper(), WString("STRASSE"));
    EXPECT_EQ(WString("DATABASE").ToLower(), WString("database"));
    EXPECT_EQ(WString(" \t value \n").Trim(), WString("value"));
    EXPECT_TRUE(WString("   ").Trim().IsEmpty());
    EXPECT_EQ(WString("Port") + "=" + "5433", WString("Port=5433"));
    EXPECT_TRUE(WString("kestova_driver.log").EndsWith(".LOG", false));
    EXPECT_TRUE(WString("SSLMode").StartsWith("ssl", false));
    // A prefix longer than the text is simply no match.
    EXPECT_FALSE(WString("SSL").StartsWith("SSLMode"));
}

} // namespace
