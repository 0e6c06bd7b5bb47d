/*
 * Checks the escaped text form of binary values in both directions: a backslash is doubled, and
 * bytes outside printable ASCII become a backslash with three octal digits. BinaryToString and
 * StringToBinary are tested directly, and KTypeUtilities is tested for reading character cells
 * piece by piece and for turning a binary parameter into text. Cells can be fetched in parts, so
 * offset, maximum size and the returned "more" flag are checked along with the bytes.
 */
#include "SqlDataFactory.h"
#include "ValueFixture.h"

#include <sqlext.h>

#include <cstring>

namespace {

using Kestova::BinaryToString;
using Kestova::StringToBinary;

// The metadata is declared before the value because members are built in that order and creating
// the value takes its address.
struct BinaryValue {
    BinaryValue() : metadata(SQL_VARBINARY, false), value(Kit::SqlDataFactory().CreateNewSqlData(&metadata)) {}

    // Built from the length, not up to a terminator, since the bytes may contain zeros.
    std::string Bytes() const
    {
        return std::string(static_cast<const char*>(value->GetBuffer()), value->GetLength());
    }

    Kit::SqlTypeMetadata metadata;
    std::unique_ptr<Kit::SqlData> value;
};

// The text comes back as a new[] array that the caller has to free. Its length leaves out the
// terminating zero, which is checked separately.
std::string Encode(const std::string& bytes)
{
    char* text = nullptr;
    int32_t length = -1;
    BinaryToString(&text, &length, reinterpret_cast<const unsigned char*>(bytes.data()),
                   static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(text[length], '\0');
    std::string result(text, static_cast<size_t>(length));
    delete[] text;
    return result;
}

TEST(BinaryTextTest, EscapedTextRoundTrips)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    // Inputs with control or zero bytes give their length, as a plain literal would end at the
    // first zero. Two backslashes and a newline become four backslashes and \012.
    const Case cases[] = {
        {std::string("a\\b\x01", 4), "a\\\\b\\001"},
        {std::string("\0\xff\x7f ~", 5), "\\000\\377\\177 ~"},
        {"", ""},
        {"plain text", "plain text"},
        {std::string("\\\\\n", 3), "\\\\\\\\\\012"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.bytes), c.text);
        BinaryValue decoded;
        EXPECT_FALSE(StringToBinary(decoded.value.get(), c.text.data(), 0, c.text.size(), -1));
        EXPECT_EQ(decoded.Bytes(), c.bytes) << c.text;
    }
    // A round trip over the 256 byte values leaves no value untested.
    std::string every;
    for (int byte = 0; byte < 256; ++byte) {
        every.push_back(static_cast<char>(byte));
    }
    const std::string text = Encode(every);
    BinaryValue decoded;
    StringToBinary(decoded.value.get(), text.data(), 0, text.size(), -1);
    EXPECT_EQ(decoded.Bytes(), every);
}

TEST(BinaryTextTest, PiecesFollowOffsetAndMaximum)
{
    const std::string text = "a\\\\b\\001cd";  // a \ b 0x01 c d
    struct Case {
        int64_t offset;
        int64_t maxSize;
        std::string bytes;
        bool more;
    };
    // Offset and maximum count decoded bytes, not characters of the text: the 10 characters hold 6
    // bytes. Offset 2 passes over a and the backslash, though they take 3 characters. A maximum of
    // 0 returns no bytes but still tells whether some are left, and an offset past the end is
    // empty, not an error.
    const Case cases[] = {
        {0, 2, "a\\", true},
        {2, 2, std::string("b\x01", 2), true},
        {4, 2, "cd", false},
        {4, 10, "cd", false},
        {5, 0, "", true},
        {6, 0, "", false},
        {9, 3, "", false},
    };
    for (const Case& c : cases) {
        BinaryValue piece;
        EXPECT_EQ(StringToBinary(piece.value.get(), text.data(), c.offset, text.size(), c.maxSize), c.more)
            << c.offset << "/" << c.maxSize;
        EXPECT_EQ(piece.Bytes(), c.bytes) << c.offset << "/" << c.maxSize;
    }
}

TEST(BinaryTextTest, BrokenEscapesAreInvalidInput)
{
    // A backslash needs a second backslash or three octal digits after it. These end too early or
    // use 8 or 9, which are not octal.
    for (const std::string text : {"ab\\", "\\12", "\\9aa", "x\\08z", "\\0"}) {
        BinaryValue decoded;
        EXPECT_EQ(SqlStateOf([&] { StringToBinary(decoded.value.get(), text.data(), 0, text.size(), -1); }),
                  "22018")
            << text;
    }
}

TEST(BinaryTextTest, CharacterCellsArriveInPieces)
{
    Kit::SqlTypeMetadata metadata(SQL_VARCHAR, false);
    auto value = Kit::SqlDataFactory().CreateNewSqlData(&metadata);
    const std::string cell = "0123456789";
    // The result is true while text remains: 4 of 10 characters leave more, and the piece from
    // offset 8 has just 2 left.
    EXPECT_TRUE(Kestova::KTypeUtilities::Convert(cell.data(), cell.size(), value.get(), 9, 0, 4, false));
    EXPECT_EQ(std::string(static_cast<char*>(value->GetBuffer()), value->GetLength()), "0123");
    EXPECT_FALSE(Kestova::KTypeUtilities::Convert(cell.data(), cell.size(), value.get(), 9, 8, 4, false));
    EXPECT_EQ(std::string(static_cast<char*>(value->GetBuffer()), value->GetLength()), "89");
}

TEST(BinaryTextTest, BinaryParametersGoAsEscapedText)
{
    BinaryValue parameter;
    const std::string bytes("a\\b\x01", 4);
    // The length is set before the buffer is fetched, so that there is room for the four bytes
    // copied in.
    parameter.value->SetLength(4);
    std::memcpy(parameter.value->GetBuffer(), bytes.data(), 4);
    const char* text = nullptr;
    int32_t length = 0;
    EXPECT_TRUE(Kestova::KTypeUtilities::Stringify(parameter.value.get(), &text, &length, false));
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "a\\\\b\\001");
    delete[] text;
}

} // namespace
