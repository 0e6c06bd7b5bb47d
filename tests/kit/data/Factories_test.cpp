// The factories ask the driver's hooks first and fall back on the kit's own
// values and conversion matrix.

#include "ConversionTestValues.h"

#include "SqlConverterFactory.h"
#include "SqlDataFactory.h"
#include "SqlTypeMetadataFactory.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Kit;
using namespace KitDataTest;

namespace {

// A driver's value: integer text kept as it came.
class TextIntegerData : public SqlData {
public:
    using SqlData::SqlData;
    // Hands out text where the kit's own integer value would hold a binary number, so only a
    // converter that knows this class can read it.
    void* GetBuffer() override { return m_text; }
    char m_text[8] = "custom";
};

// Returning null from the hook leaves the type to the kit, which then creates its own value.
class DriverDataFactory : public SqlDataFactory {
public:
    std::unique_ptr<SqlData> CreateNewCustomSqlData(SqlTypeMetadata* metadata) override
    {
        return metadata->IsIntegerType() ? std::make_unique<TextIntegerData>(metadata) : nullptr;
    }
};

// A driver's converter: passes its value's text to character buffers.
class TextPassThrough : public ISqlToCConverter {
public:
    ConversionResultPtr Convert(SqlData& source, SqlCData& target) override
    {
        // Copies without looking at the capacity, so the target needs at least 7 bytes for
        // "custom" and its terminator.
        std::strcpy(target.GetBuffer(), static_cast<const char*>(source.GetBuffer()));
        // A null result means success without a warning.
        return nullptr;
    }
};

// The hook accepts a pair only when both sides match, an integer value and a character buffer.
// m_asked counts every call, those answered with null included.
class DriverConverterFactory : public SqlConverterFactory {
public:
    std::unique_ptr<ISqlToCConverter> CreateNewCustomSqlToCConverter(SqlData& sqlData, SqlCData& cData,
                                                                     IWarningListener*) override
    {
        ++m_asked;
        bool mine = sqlData.GetMetadata()->IsIntegerType() && cData.GetMetadata()->IsCharacterType();
        return mine ? std::make_unique<TextPassThrough>() : nullptr;
    }
    int m_asked = 0;
};

TEST(Factories, DataFactoryAsksTheDriverFirst)
{
    SqlTypeMetadata integer(SQL_INTEGER, false);
    SqlTypeMetadata text(SQL_VARCHAR, false);
    DriverDataFactory factory;
    std::unique_ptr<SqlData> custom = factory.CreateNewSqlData(&integer);
    std::unique_ptr<SqlData> kit = factory.CreateNewSqlData(&text);
    EXPECT_NE(dynamic_cast<TextIntegerData*>(custom.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TextIntegerData*>(kit.get()), nullptr);
    // The value points to the caller's metadata, which must therefore live as long as the value
    // does.
    EXPECT_EQ(kit->GetMetadata(), &text);
}

TEST(Factories, KitValuesHaveTheSizeOfTheirType)
{
    SqlDataFactory factory;
    // Fixed-size types report their size before anything is stored, while character types start at
    // 0 until a length is set.
    const std::pair<std::int16_t, std::uint32_t> sizes[] = {
        {SQL_BIT, 1}, {SQL_TINYINT, 1}, {SQL_SMALLINT, 2}, {SQL_INTEGER, 4}, {SQL_BIGINT, 8},
        {SQL_REAL, 4}, {SQL_FLOAT, 8},   {SQL_DOUBLE, 8},   {SQL_VARCHAR, 0}, {SQL_WLONGVARCHAR, 0},
    };
    for (const auto& [type, size] : sizes) {
        SqlTypeMetadata metadata(type, false);
        std::unique_ptr<SqlData> value = factory.CreateNewSqlData(&metadata);
        ASSERT_TRUE(value) << type;
        EXPECT_EQ(value->GetLength(), size) << type;
    }
    // Works as a plain count because ODBC numbers the interval types without gaps from
    // SQL_INTERVAL_YEAR to SQL_INTERVAL_MINUTE_TO_SECOND.
    for (std::int16_t type = SQL_INTERVAL_YEAR; type <= SQL_INTERVAL_MINUTE_TO_SECOND; ++type) {
        SqlTypeMetadata metadata(type, false);
        EXPECT_TRUE(factory.CreateNewSqlData(&metadata)) << type;
    }
    SqlTypeMetadata unknown(SQL_UNKNOWN_TYPE, false);
    // A type the kit has no value for yields null and no exception.
    EXPECT_FALSE(factory.CreateNewSqlData(&unknown));
}

TEST(Factories, ConverterFactoryAsksTheDriverFirst)
{
    SqlTypeMetadata integer(SQL_INTEGER, false);
    DriverDataFactory dataFactory;
    std::unique_ptr<SqlData> value = dataFactory.CreateNewSqlData(&integer);
    SqlCTypeMetadata charType(SQL_C_CHAR, ENC_UTF16);
    charType.SetCapacity(16);
    char buffer[16] = {};
    SqlCData cData(&charType, buffer);

    DriverConverterFactory factory;
    auto converter = factory.CreateNewSqlToCConverter(*value, cData, nullptr);
    ASSERT_TRUE(converter);
    EXPECT_EQ(converter->Convert(*value, cData), nullptr);
    // Only the driver's converter gives "custom"; the value's buffer holds no number that the kit
    // could have turned into this text.
    EXPECT_STREQ(buffer, "custom");

    // A pair the driver leaves alone gets the kit's converter.
    SqlTypeMetadata text(SQL_VARCHAR, false);
    std::unique_ptr<SqlData> textValue = dataFactory.CreateNewSqlData(&text);
    // The same buffer is used again, so "kit" also shows that the second conversion wrote its own
    // terminator over the longer "custom".
    Text("kit")(*textValue);
    auto kitConverter = factory.CreateNewSqlToCConverter(*textValue, cData, nullptr);
    ASSERT_TRUE(kitConverter);
    EXPECT_EQ(kitConverter->Convert(*textValue, cData), nullptr);
    EXPECT_STREQ(buffer, "kit");
    // One call of the hook for each converter created, and none for the two conversions
    // themselves.
    EXPECT_EQ(factory.m_asked, 2);
}

// The second argument asks for the unsigned type, so SQL_INTEGER gives SQL_C_ULONG when it is
// true. Exact numerics default to text, which keeps all their digits, and the ODBC 2 code
// SQL_TIMESTAMP leads to the ODBC 3 structure.
TEST(Factories, DefaultCTypes)
{
    EXPECT_EQ(DefaultCTypeOf(SQL_NUMERIC, false), SQL_C_CHAR);
    EXPECT_EQ(DefaultCTypeOf(SQL_WVARCHAR, false), SQL_C_WCHAR);
    EXPECT_EQ(DefaultCTypeOf(SQL_INTEGER, true), SQL_C_ULONG);
    EXPECT_EQ(DefaultCTypeOf(SQL_BIGINT, false), SQL_C_SBIGINT);
    EXPECT_EQ(DefaultCTypeOf(SQL_FLOAT, false), SQL_C_DOUBLE);
    EXPECT_EQ(DefaultCTypeOf(SQL_TIMESTAMP, false), SQL_C_TYPE_TIMESTAMP);
    EXPECT_EQ(DefaultCTypeOf(SQL_INTERVAL_HOUR_TO_SECOND, false), SQL_C_INTERVAL_HOUR_TO_SECOND);
    EXPECT_EQ(DefaultCTypeOf(SQL_LONGVARBINARY, false), SQL_C_BINARY);
}

}  // namespace
