/*
 * Checks the conversions between the driver's values and an application's character buffers,
 * narrow and wide. Output starts from a parsed cell and has to report the full length, with a
 * warning or an error when the buffer is too small. Input puts the application's text into a value
 * and leaves parsing until the binary form is read, so bad text shows up later than the
 * conversion. The factory tests fix which pairs of types the driver converts itself.
 */
#include "KCharConvertor.h"
#include "KSqlConverterFactory.h"
#include "KUtilityFactory.h"
#include "KWCharConvertor.h"
#include "ValueFixture.h"

#include <sqlext.h>

#include <cstring>

namespace {

using Kit::ConversionResult;

// An application buffer with its description. The capacity is in bytes, and eight more bytes
// filled with '#' lie behind it. It must not be copied or moved, because data points into this
// object's own bytes.
struct CBuffer {
    CBuffer(int16_t cType, int64_t capacity, Kit::EncodingType encoding = Kit::ENC_UTF16)
        : metadata(cType, encoding), bytes(static_cast<size_t>(capacity) + 8, '#'), data(&metadata, bytes.data())
    {
        metadata.SetCapacity(capacity);
    }

    Kit::SqlCTypeMetadata metadata;
    std::string bytes;
    Kit::SqlCData data;
};

// Goes through the utility factory to reach the converter. A null result means that the driver has
// no converter of its own for the pair.
std::unique_ptr<Kit::ISqlToCConverter> SqlToC(Column& column, CBuffer& buffer)
{
    return Kestova::KUtilityFactory().CreateSqlConverterFactory()->CreateNewCustomSqlToCConverter(
        *column.value, buffer.data, nullptr);
}

// A buffer too small for the text: cut with a warning when only fraction digits go, out of range
// when whole digits would; narrow and wide alike, the capacity counted in characters.
TEST(CharConvertersTest, TooSmallOutputLosesOnlyFractionDigits)
{
    // The character count includes the terminator, so "1234" needs 5. In 6 characters -12.345
    // becomes -12.3, in 4 it becomes -12, and in 3 a whole digit would go, which is out of range.
    // Text with an exponent is not cut, since that would change its size, and neither are dates
    // and times.
    const struct {
        int16_t type;
        const char* cell;
        int64_t characters;
        const char* text;  // nullptr: out of range
    } cases[] = {
        {SQL_INTEGER, "1234", 5, "1234"},
        {SQL_INTEGER, "1234", 4, nullptr},
        {SQL_INTEGER, "1234", 0, nullptr},
        {SQL_NUMERIC, "-12.345", 6, "-12.3"},
        {SQL_NUMERIC, "-12.345", 4, "-12"},
        {SQL_NUMERIC, "-12.345", 3, nullptr},
        {SQL_DOUBLE, "1.5e+20", 7, nullptr},
        {SQL_TYPE_TIME, "12:34:56.5+02", 14, nullptr},
        {SQL_TYPE_DATE, "2024-01-01", 10, nullptr},
    };
    for (const auto& c : cases) {
        Column column(c.type);
        column.Fetch(c.cell);
        // The complete text is taken first, as the yardstick for both the reported length and the
        // choice between success and truncation.
        const std::string shown = column.Text();
        for (Kit::EncodingType encoding : {Kit::ENC_UTF8, Kit::ENC_UTF16, Kit::ENC_UTF32}) {
            SCOPED_TRACE(std::string(c.cell) + " in " + std::to_string(c.characters) + ", encoding " +
                         std::to_string(encoding));
            const bool narrow = encoding == Kit::ENC_UTF8;
            // The cases count characters but the capacity is in bytes, so 6 characters are 6 bytes
            // in UTF-8, 12 in UTF-16 and 24 in UTF-32.
            const uint32_t unit = Kit::EncodingInfo::GetNumBytesInCodeUnit(encoding);
            CBuffer buffer(narrow ? SQL_C_CHAR : SQL_C_WCHAR, c.characters * unit, encoding);
            auto result = narrow ? Kestova::KCharConvertor().Convert(*column.value, buffer.data)
                                 : Kestova::KWCharConvertor(encoding).Convert(*column.value, buffer.data);
            // The length is that of the complete text in bytes, without the terminator, whatever
            // was written: -12.345 in UTF-16 reports 14 even when cut or refused.
            EXPECT_EQ(buffer.data.GetConvertedLength(), static_cast<int64_t>(shown.size() * unit));
            if (c.text == nullptr) {
                ASSERT_NE(result, nullptr);
                EXPECT_EQ(result->GetCode(), ConversionResult::Code::NumericOutOfRange);
                continue;
            }
            // Wide text is read back by the expected length, because an ASCII character in UTF-16
            // or UTF-32 contains zero bytes that would end a plain C string.
            const std::string text = narrow ? std::string(buffer.bytes.c_str())
                                            : Kit::WString(buffer.bytes.data(), std::strlen(c.text) * unit, encoding)
                                                  .GetAsUTF8();
            EXPECT_EQ(text, c.text);
            if (shown == c.text) {
                EXPECT_EQ(result, nullptr);
            } else {
                ASSERT_NE(result, nullptr);
                EXPECT_EQ(result->GetCode(), ConversionResult::Code::StringTruncation);
            }
        }
    }

    // A buffer without a data pointer asks for the length alone: nothing is written, and this is
    // not a truncation.
    Column column(SQL_INTEGER);
    column.Fetch("1234");
    Kit::SqlCTypeMetadata lengthOnlyType(SQL_C_CHAR, Kit::ENC_UTF16);
    Kit::SqlCData lengthOnly(&lengthOnlyType, nullptr);
    EXPECT_EQ(Kestova::KCharConvertor().Convert(*column.value, lengthOnly), nullptr);
    EXPECT_EQ(lengthOnly.GetConvertedLength(), 4);
}

// Narrow text is used where it lies, so the application's buffer has to stay valid until the value
// has been read. Wide text has to be turned into narrow text first and so gets storage of its own.
TEST(CharConvertersTest, ParameterTextIsBorrowedWhenNarrowAndCopiedWhenWide)
{
    Column narrow(SQL_INTEGER);
    // There is no terminator, and the length set below covers two of the three characters, so a
    // converter that ignored it would read 427.
    char text[] = {'4', '2', '7'};
    Kit::SqlCTypeMetadata charType(SQL_C_CHAR, Kit::ENC_UTF16);
    Kit::SqlCData input(&charType, text);
    input.SetLength(2);
    EXPECT_EQ(Kestova::KCharConvertor().Convert(input, *narrow.value), nullptr);
    EXPECT_EQ(narrow.Typed().GetText(), text);
    // This has to be checked before the binary value is read, since reading it parses the text.
    EXPECT_TRUE(narrow.Typed().IsTextPending());
    EXPECT_EQ(narrow.Binary<int32_t>(), 42);

    Column wide(SQL_INTEGER);
    const std::string units = Kit::WString("-17").ToBytes(Kit::ENC_UTF16);
    Kit::SqlCTypeMetadata wideType(SQL_C_WCHAR, Kit::ENC_UTF16);
    Kit::SqlCData wideInput(&wideType, const_cast<char*>(units.data()));
    wideInput.SetLength(static_cast<int64_t>(units.size()));
    EXPECT_EQ(Kestova::KWCharConvertor(Kit::ENC_UTF16).Convert(wideInput, *wide.value), nullptr);
    EXPECT_NE(wide.Typed().GetText(), units.data());
    EXPECT_EQ(wide.Binary<int32_t>(), -17);

    // A digit followed by a letter outside ASCII. Such text is refused at once, without waiting
    // for parsing, and the value keeps its earlier -17.
    const std::string nonAscii = Kit::WString("1\xc3\xa9").ToBytes(Kit::ENC_UTF16);
    Kit::SqlCData bad(&wideType, const_cast<char*>(nonAscii.data()));
    bad.SetLength(static_cast<int64_t>(nonAscii.size()));
    auto result = Kestova::KWCharConvertor(Kit::ENC_UTF16).Convert(bad, *wide.value);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetCode(), ConversionResult::Code::NumericOutOfRange);
    EXPECT_EQ(wide.Binary<int32_t>(), -17);

    Column terminated(SQL_SMALLINT);
    char nts[] = "99";
    Kit::SqlCData ntsInput(&charType, nts);
    // SQL_NTS in place of a length means that the text runs up to its terminator.
    ntsInput.SetLength(SQL_NTS);
    Kestova::KCharConvertor().Convert(ntsInput, *terminated.value);
    EXPECT_EQ(terminated.Binary<int16_t>(), 99);
}

// The ODBC escape forms of date-time literals are taken as their value, narrow and wide; other
// braces, and escapes given for other types, are left as text (and fail as such).
TEST(CharConvertersTest, DateTimeEscapesInParameterTextGiveTheirValue)
{
    // White space around the braces, a missing space before the quote and either letter case are
    // accepted. An unknown keyword, missing quotes, a missing closing brace or a type that is not
    // a date or time leaves the text as it is.
    const struct {
        int16_t type;
        const char* text;
        const char* value;  // nullptr: the text does not parse
    } cases[] = {
        {SQL_TYPE_TIMESTAMP, "{ts '2024-02-29 13:14:15.5'}", "2024-02-29 13:14:15.500000"},
        {SQL_TYPE_TIMESTAMP, "\t{ Ts'2024-02-29 13:14:15' } ", "2024-02-29 13:14:15"},
        {SQL_TYPE_DATE, "{d '2024-02-29'}", "2024-02-29"},
        {SQL_TYPE_TIME, "{T '13:14:15'}", "13:14:15"},
        {SQL_TYPE_DATE, "{fn curdate()}", nullptr},
        {SQL_TYPE_DATE, "{x '2024-02-29'}", nullptr},
        {SQL_TYPE_DATE, "{d 2024-02-29}", nullptr},
        {SQL_TYPE_DATE, "{d '2024-02-29'", nullptr},
        {SQL_INTEGER, "{d '1'}", nullptr},
    };
    Kit::SqlCTypeMetadata charType(SQL_C_CHAR, Kit::ENC_UTF16);
    Kit::SqlCTypeMetadata wideType(SQL_C_WCHAR, Kit::ENC_UTF16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Column narrow(c.type);
        // The narrow value borrows these characters, so the string has to live until the checks at
        // the end of the loop body.
        std::string text = c.text;
        Kit::SqlCData input(&charType, text.data());
        input.SetLength(static_cast<int64_t>(text.size()));
        // Even the bad texts convert without a result here; their error comes when the value is
        // parsed.
        EXPECT_EQ(Kestova::KCharConvertor().Convert(input, *narrow.value), nullptr);

        Column wide(c.type);
        std::string units = Kit::WString(c.text).ToBytes(Kit::ENC_UTF16);
        Kit::SqlCData wideInput(&wideType, units.data());
        wideInput.SetLength(static_cast<int64_t>(units.size()));
        EXPECT_EQ(Kestova::KWCharConvertor(Kit::ENC_UTF16).Convert(wideInput, *wide.value), nullptr);

        for (Column* column : {&narrow, &wide}) {
            if (c.value == nullptr) {
                // Reading the buffer forces the parse. SqlStateOf gives an empty string when
                // nothing was thrown, so anything else means the text was refused.
                EXPECT_NE(SqlStateOf([&] { column->value->GetBuffer(); }), "");
            } else {
                // Parsing comes first, so that the text compared is made from the value and is not
                // the escape as it was passed in.
                column->value->GetBuffer();
                EXPECT_EQ(column->Text(), c.value);
            }
        }
    }
}

TEST(CharConvertersTest, FactoryConvertsOnlyCharacterBuffersOfDriverValues)
{
    Column date(SQL_TYPE_DATE);
    CBuffer narrow(SQL_C_CHAR, 20);
    CBuffer wide(SQL_C_WCHAR, 40);
    CBuffer dateStruct(SQL_C_TYPE_DATE, 6);
    EXPECT_NE(dynamic_cast<Kestova::KCharConvertor*>(SqlToC(date, narrow).get()), nullptr);
    EXPECT_NE(dynamic_cast<Kestova::KWCharConvertor*>(SqlToC(date, wide).get()), nullptr);
    // A date structure is no character buffer, so the factory declines it.
    EXPECT_EQ(SqlToC(date, dateStruct), nullptr);

    // A varchar value from the driver's own factory is declined in both directions, while the date
    // value is accepted for input too.
    Kit::SqlTypeMetadata varcharType(SQL_VARCHAR, false);
    auto varchar = Kestova::KUtilityFactory().CreateSqlDataFactory()->CreateNewSqlData(&varcharType);
    EXPECT_EQ(Kestova::KSqlConverterFactory().CreateNewCustomSqlToCConverter(*varchar, narrow.data, nullptr),
              nullptr);
    EXPECT_EQ(Kestova::KSqlConverterFactory().CreateNewCustomCToSqlConverter(narrow.data, *varchar, nullptr),
              nullptr);
    EXPECT_NE(Kestova::KSqlConverterFactory().CreateNewCustomCToSqlConverter(narrow.data, *date.value, nullptr),
              nullptr);
}

// With string conversion off a cell's text goes out unparsed, an empty one (which may come without
// any characters behind it) as empty text.
TEST(CharConvertersTest, AnEmptyCellPassesAsEmptyText)
{
    for (int16_t type : {SQL_NUMERIC, SQL_INTEGER, SQL_DOUBLE, SQL_TYPE_DATE}) {
        SCOPED_TRACE(type);
        Column column(type);
        // The last argument is true here, where Column::Fetch passes false to have the cell
        // parsed. Parsing would have nothing to work on, as the cell has no characters.
        Kestova::KTypeUtilities::Convert(nullptr, 0, column.value.get(), 0, 0, -1, true);
        CBuffer narrow(SQL_C_CHAR, 4);
        EXPECT_EQ(Kestova::KCharConvertor().Convert(*column.value, narrow.data), nullptr);
        EXPECT_EQ(narrow.data.GetConvertedLength(), 0);
        // The buffer was filled with '#', so a zero here shows that the terminator was written
        // even for empty text.
        EXPECT_EQ(narrow.bytes[0], '\0');
        CBuffer wide(SQL_C_WCHAR, 4);
        EXPECT_EQ(Kestova::KWCharConvertor(Kit::ENC_UTF16).Convert(*column.value, wide.data), nullptr);
        EXPECT_EQ(wide.data.GetConvertedLength(), 0);
    }
}

// NULL travels as a flag in both directions and is not a conversion error.
TEST(CharConvertersTest, NullValuesPassAsNull)
{
    Column column(SQL_DOUBLE);
    column.value->SetNull(true);
    CBuffer out(SQL_C_CHAR, 10);
    EXPECT_EQ(Kestova::KCharConvertor().Convert(*column.value, out.data), nullptr);
    EXPECT_TRUE(out.data.IsNull());

    Kit::SqlCTypeMetadata charType(SQL_C_CHAR, Kit::ENC_UTF16);
    // The data pointer is null as in the length-only case, but the value is marked as NULL, and it
    // is the mark that has to reach the target.
    Kit::SqlCData input(&charType, nullptr);
    input.SetNull(true);
    Column target(SQL_DOUBLE);
    EXPECT_EQ(Kestova::KCharConvertor().Convert(input, *target.value), nullptr);
    EXPECT_TRUE(target.value->IsNull());
}

} // namespace
