#include "KCharConvertor.h"
#include "KSqlConverterFactory.h"
#include "KUtilityFactory.h"
#include "KWCharConvertor.h"
#include "ValueFixture.h"

#include <sqlext.h>

#include <cstring>

namespace {

using Kit::ConversionResult;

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

std::unique_ptr<Kit::ISqlToCConverter> SqlToC(Column& column, CBuffer& buffer)
{
    return Kestova::KUtilityFactory().CreateSqlConverterFactory()->CreateNewCustomSqlToCConverter(
        *column.value, buffer.data, nullptr);
}

TEST(CharConvertersTest, NarrowOutputTruncatesWithAWarning)
{
    Column column(SQL_INTEGER);
    column.Fetch("1234");
    CBuffer small(SQL_C_CHAR, 3);
    auto result = Kestova::KCharConvertor().Convert(*column.value, small.data);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetCode(), ConversionResult::Code::StringTruncation);
    EXPECT_STREQ(small.bytes.c_str(), "12");
    EXPECT_EQ(small.data.GetConvertedLength(), 4);

    CBuffer fits(SQL_C_CHAR, 5);
    EXPECT_EQ(Kestova::KCharConvertor().Convert(*column.value, fits.data), nullptr);
    EXPECT_STREQ(fits.bytes.c_str(), "1234");

    Kit::SqlCTypeMetadata lengthOnlyType(SQL_C_CHAR, Kit::ENC_UTF16);
    Kit::SqlCData lengthOnly(&lengthOnlyType, nullptr);
    EXPECT_EQ(Kestova::KCharConvertor().Convert(*column.value, lengthOnly), nullptr);
    EXPECT_EQ(lengthOnly.GetConvertedLength(), 4);
}

TEST(CharConvertersTest, WideOutputThatDoesNotFitIsOutOfRange)
{
    Column column(SQL_INTEGER);
    column.Fetch("1234");
    for (Kit::EncodingType encoding : {Kit::ENC_UTF16, Kit::ENC_UTF32}) {
        const uint32_t unit = Kit::EncodingInfo::GetNumBytesInCodeUnit(encoding);
        CBuffer small(SQL_C_WCHAR, 4 * unit, encoding);
        auto result = Kestova::KWCharConvertor(encoding).Convert(*column.value, small.data);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetCode(), ConversionResult::Code::NumericOutOfRange);

        CBuffer fits(SQL_C_WCHAR, 5 * unit, encoding);
        EXPECT_EQ(Kestova::KWCharConvertor(encoding).Convert(*column.value, fits.data), nullptr);
        EXPECT_EQ(fits.data.GetConvertedLength(), 4 * unit);
        EXPECT_EQ(Kit::WString(fits.bytes.data(), 4 * unit, encoding).GetAsUTF8(), "1234");
    }
}

TEST(CharConvertersTest, ParameterTextIsBorrowedWhenNarrowAndCopiedWhenWide)
{
    Column narrow(SQL_INTEGER);
    char text[] = {'4', '2', '7'};
    Kit::SqlCTypeMetadata charType(SQL_C_CHAR, Kit::ENC_UTF16);
    Kit::SqlCData input(&charType, text);
    input.SetLength(2);
    EXPECT_EQ(Kestova::KCharConvertor().Convert(input, *narrow.value), nullptr);
    EXPECT_EQ(narrow.Typed().GetText(), text);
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
    ntsInput.SetLength(SQL_NTS);
    Kestova::KCharConvertor().Convert(ntsInput, *terminated.value);
    EXPECT_EQ(terminated.Binary<int16_t>(), 99);
}

TEST(CharConvertersTest, FactoryConvertsOnlyCharacterBuffersOfDriverValues)
{
    Column date(SQL_TYPE_DATE);
    CBuffer narrow(SQL_C_CHAR, 20);
    CBuffer wide(SQL_C_WCHAR, 40);
    CBuffer dateStruct(SQL_C_TYPE_DATE, 6);
    EXPECT_NE(dynamic_cast<Kestova::KCharConvertor*>(SqlToC(date, narrow).get()), nullptr);
    EXPECT_NE(dynamic_cast<Kestova::KWCharConvertor*>(SqlToC(date, wide).get()), nullptr);
    EXPECT_EQ(SqlToC(date, dateStruct), nullptr);

    Kit::SqlTypeMetadata varcharType(SQL_VARCHAR, false);
    auto varchar = Kestova::KUtilityFactory().CreateSqlDataFactory()->CreateNewSqlData(&varcharType);
    EXPECT_EQ(Kestova::KSqlConverterFactory().CreateNewCustomSqlToCConverter(*varchar, narrow.data, nullptr),
              nullptr);
    EXPECT_EQ(Kestova::KSqlConverterFactory().CreateNewCustomCToSqlConverter(narrow.data, *varchar, nullptr),
              nullptr);
    EXPECT_NE(Kestova::KSqlConverterFactory().CreateNewCustomCToSqlConverter(narrow.data, *date.value, nullptr),
              nullptr);
}

TEST(CharConvertersTest, NullValuesPassAsNull)
{
    Column column(SQL_DOUBLE);
    column.value->SetNull(true);
    CBuffer out(SQL_C_CHAR, 10);
    EXPECT_EQ(Kestova::KCharConvertor().Convert(*column.value, out.data), nullptr);
    EXPECT_TRUE(out.data.IsNull());

    Kit::SqlCTypeMetadata charType(SQL_C_CHAR, Kit::ENC_UTF16);
    Kit::SqlCData input(&charType, nullptr);
    input.SetNull(true);
    Column target(SQL_DOUBLE);
    EXPECT_EQ(Kestova::KCharConvertor().Convert(input, *target.value), nullptr);
    EXPECT_TRUE(target.value->IsNull());
}

} // namespace
