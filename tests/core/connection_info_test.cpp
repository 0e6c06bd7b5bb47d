/*
 * Checks the properties of a connection that was created but never connected. One test walks a
 * table of keys and expected answers, fetches each property from the same connection and passes it
 * through Read, which reduces the attribute kinds to text or an unsigned 64-bit number so that one
 * comparison serves them all.
 */
#include "ConnectionTestSupport.h"

#include "DSIConnPropertyKey.h"

#include <gtest/gtest.h>

#include <variant>

// The information properties a connection declares before it has reached any server.
namespace {

using ConnectionTest::LogFolder;
using ConnectionTest::TestEnvironment;
using Kestova::KConnection;

using Answer = std::variant<std::string, std::uint64_t>;

// Two answers are equal only if both the variant's alternative and the value match, so a number
// never passes for a text. The width is dropped: a 16-bit 128 equals a 32-bit 128.
Answer Read(const Kit::AttributeData& value)
{
    switch (value.GetAttributeType()) {
    case Kit::ATTR_WSTRING: return value.GetWStringValue().GetAsUTF8();
    case Kit::ATTR_UINT16: return std::uint64_t{value.GetUInt16Value()};
    // Signed, so it needs a cast where the unsigned kinds use braces; -1 would become the largest
    // 64-bit value and match no small number.
    case Kit::ATTR_INT16: return static_cast<std::uint64_t>(value.GetInt16Value());
    case Kit::ATTR_UINT32: return std::uint64_t{value.GetUInt32Value()};
    case Kit::ATTR_UINT_NATIVE: return std::uint64_t{value.GetUIntNativeValue()};
    default: ADD_FAILURE() << "unexpected kind " << value.GetAttributeType(); return std::string();
    }
}

TEST(ConnectionInfoTest, ANewConnectionAnswersTheDeclaredCapabilities)
{
    struct Case {
        Kit::DSIConnPropertyKey key;
        Answer answer;
    };
    // The isolation option 0xA is 8 + 2, and the default level 2 is one of those two bits.
    const Case cases[] = {
        {Kit::DSI_DBMS_NAME, std::string("Kestova Database")},
        {Kit::DSI_IDENTIFIER_QUOTE_CHAR, std::string("\"")},
        {Kit::DSI_SEARCH_PATTERN_ESCAPE, std::string("\\")},
        {Kit::DSI_CATALOG_NAME_SUPPORT, std::string("Y")},
        {Kit::DSI_COLLATION_SEQ, std::string()},
        {Kit::DSI_PROCEDURE_TERM, std::string("function")},
        {Kit::DSI_MAX_COLUMNS_IN_TABLE, std::uint64_t{1600}},
        {Kit::DSI_MAX_ROW_SIZE, std::uint64_t{32000000}},
        {Kit::DSI_MAX_COLUMN_NAME_LEN, std::uint64_t{128}},
        {Kit::DSI_MAX_SCHEMA_NAME_LEN, std::uint64_t{128}},
        {Kit::DSI_MAX_TABLE_NAME_LEN, std::uint64_t{128}},
        {Kit::DSI_MAX_CATALOG_NAME_LEN, std::uint64_t{0}},
        {Kit::DSI_MAX_CURSOR_NAME_LEN, std::uint64_t{0}},
        {Kit::DSI_TXN_ISOLATION_OPTION, std::uint64_t{0xA}},
        {Kit::DSI_DEFAULT_TXN_ISOLATION, std::uint64_t{2}},
        {Kit::DSI_ODBC_SQL_CONFORMANCE, std::uint64_t{1}},
        {Kit::DSI_CURSOR_SENSITIVITY, std::uint64_t{2}},
        {Kit::DSI_NUMERIC_FUNCTIONS, std::uint64_t{0xF5FFFF}},
        {Kit::DSI_CONVERT_VARCHAR, std::uint64_t{0xBBF1FF}},
        {Kit::DSI_CONVERT_BIGINT, std::uint64_t{0xB861FF}},
        {Kit::DSI_CONVERT_INTERVAL_DAY_TIME, std::uint64_t{0xB16119}},
        {Kit::DSI_CONVERT_LONGVARCHAR, std::uint64_t{0}},
        {Kit::DSI_CONVERT_WLONGVARCHAR, std::uint64_t{0}},
        {Kit::DSI_CONVERT_LONGVARBINARY, std::uint64_t{0}},
    };
    // Declared first so that the ini file exists before the environment reads it and is removed
    // after the connection is gone.
    LogFolder logs;
    TestEnvironment environment;
    std::unique_ptr<KConnection> connection(static_cast<KConnection*>(environment.CreateConnection()));
    for (const Case& c : cases) {
        const Kit::AttributeData* value = connection->GetProperty(c.key);
        // Ends the test before a null is dereferenced, while a wrong value below lets the other
        // keys be checked.
        ASSERT_NE(value, nullptr) << "key " << c.key;
        EXPECT_EQ(Read(*value), c.answer) << "key " << c.key;
    }
}

} // namespace
