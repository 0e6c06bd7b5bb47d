/*
 * Tests the two custom properties a statement has of its own, the result buffer size and direct
 * batch insert, and the engine it creates. Values go in and out as attribute objects through the
 * property calls, which the fixture wraps in Set and Read. The tests check that statement and
 * connection do not share values, and that a refused call changes nothing. The connection object
 * is never connected.
 */
#include "AttributeData.h"
#include "ConnectionTestSupport.h"
#include "ErrorException.h"
#include "KConnection.h"
#include "KDataEngine.h"
#include "KStatement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int32_t RESULT_BUFFER_SIZE = 12001;
constexpr int32_t DIRECT_BATCH_INSERT = 12004;

class StatementTest : public testing::Test {
protected:
    uint32_t Read(int32_t key) { return m_statement.GetCustomProperty(key)->GetUInt32Value(); }
    void Set(int32_t key, uint32_t value)
    {
        m_statement.SetCustomProperty(key, Kit::AttributeData::MakeNewUInt32AttributeData(value));
    }

    // The order of these members matters: each is built with a pointer to the one before it, and
    // they are destroyed in reverse.
    ConnectionTest::TestEnvironment m_environment;
    Kestova::KConnection m_connection{&m_environment};
    Kestova::KStatement m_statement{&m_connection};
};

TEST_F(StatementTest, StartsWithItsOwnDefaultsNotTheConnections)
{
    // Both values are changed on the connection before the statement is made, so a statement that
    // copied them would show 5 and 1 instead of the defaults.
    m_connection.SetCustomProperty(RESULT_BUFFER_SIZE, Kit::AttributeData::MakeNewUInt32AttributeData(5));
    m_connection.SetCustomProperty(DIRECT_BATCH_INSERT, Kit::AttributeData::MakeNewUInt32AttributeData(1));
    Kestova::KStatement statement(&m_connection);
    EXPECT_EQ(statement.GetCustomProperty(RESULT_BUFFER_SIZE)->GetUInt32Value(), 131072u);
    EXPECT_EQ(statement.GetCustomProperty(DIRECT_BATCH_INSERT)->GetUInt32Value(), 0u);
    for (int32_t key : {RESULT_BUFFER_SIZE, DIRECT_BATCH_INSERT}) {
        EXPECT_TRUE(statement.IsCustomProperty(key));
        EXPECT_EQ(statement.GetCustomPropertyType(key), Kit::ATTR_UINT32);
    }
}

TEST_F(StatementTest, DirectBatchInsertReadsBackAsZeroOrOne)
{
    const struct {
        uint32_t set;
        // The value is kept as a flag: 5 reads back as 1.
        uint32_t read;
    } cases[] = {{5, 1}, {0, 0}, {1, 1}};
    for (const auto& c : cases) {
        Set(DIRECT_BATCH_INSERT, c.set);
        EXPECT_EQ(Read(DIRECT_BATCH_INSERT), c.read) << "set to " << c.set;
    }
}

TEST_F(StatementTest, DirectBatchInsertOfAnotherTypeIsRefusedAndKeepsItsValue)
{
    // Set to 1 first, since the default 0 could not be told apart from a text "0" that had been
    // taken over.
    Set(DIRECT_BATCH_INSERT, 1);
    EXPECT_THROW(m_statement.SetCustomProperty(DIRECT_BATCH_INSERT,
                                               Kit::AttributeData::MakeNewWStringAttributeData(Kit::WString("0"))),
                 Kit::ErrorException);
    EXPECT_EQ(Read(DIRECT_BATCH_INSERT), 1u);
}

TEST_F(StatementTest, ResultBufferSizeIsKeptAsGiven)
{
    // Zero is neither refused nor replaced by the default, and the connection's own size stays as
    // it was.
    Set(RESULT_BUFFER_SIZE, 0);
    EXPECT_EQ(Read(RESULT_BUFFER_SIZE), 0u);
    EXPECT_EQ(m_connection.GetSettings().m_resultBufferSize, 131072u);
}

TEST_F(StatementTest, AnotherIdIsNotTheStatementsAndFailsWithItsNumber)
{
    EXPECT_FALSE(m_statement.IsCustomProperty(12002));
    // Reading, asking for the type and writing must all fail in the same way for an id the
    // statement does not know.
    const std::function<void()> calls[] = {
        [&] { m_statement.GetCustomProperty(12002); },
        [&] { m_statement.GetCustomPropertyType(12002); },
        [&] { m_statement.SetCustomProperty(12002, Kit::AttributeData::MakeNewUInt32AttributeData(1)); },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "id 12002 was accepted";
        } catch (const Kit::ErrorException& error) {
            EXPECT_EQ(error.GetSqlState(), "20031");
            EXPECT_EQ(error.GetComponentId(), Kit::ErrorException::KIT_COMPONENT);
            EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8(), "CustomPropNotFound");
            ASSERT_EQ(error.GetMessageParams().size(), 1u);
            // The unknown id is passed as text, so the message can name it.
            EXPECT_EQ(error.GetMessageParams()[0].GetAsUTF8(), "12002");
        }
    }
    // The refused write of 1 must not have landed in the property next to it.
    EXPECT_EQ(Read(DIRECT_BATCH_INSERT), 0u);
}

TEST_F(StatementTest, CreatesTheDataEngineOfThisStatement)
{
    // The raw pointer returned is owned by the caller, so it goes straight into a unique_ptr.
    std::unique_ptr<Kit::IDataEngine> engine(m_statement.CreateDataEngine());
    EXPECT_NE(dynamic_cast<Kestova::KDataEngine*>(engine.get()), nullptr);
}

} // namespace
