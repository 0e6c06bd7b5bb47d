/*
 * Drives statement texts through the engine's Prepare against a live session and checks the
 * executor or the SQLSTATE that comes back. The fixture builds a statement on the session's
 * connection and an engine from that statement. Tests then look at the executor's translated text
 * and query kind, where QUERY_KIND_NONE marks a text left unprepared. The connection-wide plan
 * counter in the settings shows whether a text got as far as taking a plan number.
 * SetDirectExecute changes how later Prepare calls treat failures, so its place in a test matters.
 */
#include "SessionFixture.h"

#include "ErrorException.h"
#include "KDataEngine.h"
#include "KQueryExecutor.h"
#include "KStatement.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Kestova::KDataEngine;
using Kestova::KQueryExecutor;

class DataEngineTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so control
        // still arrives here. Without this check the statement would be built on a connection that
        // may not have been set up.
        if (!IsSkipped() && !HasFatalFailure()) {
            m_engineStatement = std::make_unique<Kestova::KStatement>(m_connection.get());
            m_engine = NewEngine(*m_engineStatement);
        }
    }

    void TearDown() override
    {
        // Teardown runs in reverse of creation: the engine goes before the statement that made it,
        // and both go before the base class ends the session they use.
        m_engine.reset();
        m_engineStatement.reset();
        SessionTest::TearDown();
    }

    static std::unique_ptr<KDataEngine> NewEngine(Kestova::KStatement& statement)
    {
        return std::unique_ptr<KDataEngine>(static_cast<KDataEngine*>(statement.CreateDataEngine()));
    }

    static std::unique_ptr<KQueryExecutor> Prepare(KDataEngine& engine, const Kit::WString& text)
    {
        // A smart pointer to the base type does not convert to one of the derived type, so
        // ownership is released and taken up again around an unchecked cast.
        return std::unique_ptr<KQueryExecutor>(static_cast<KQueryExecutor*>(engine.Prepare(text).release()));
    }

    std::unique_ptr<Kestova::KStatement> m_engineStatement;
    std::unique_ptr<KDataEngine> m_engine;
};

TEST_F(DataEngineTest, AnEmptyTextIsASyntaxErrorBeforeAnythingIsPrepared)
{
    try {
        m_engine->Prepare(Kit::WString(""));
        FAIL() << "an empty text was prepared";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "42000");
        EXPECT_EQ(error.GetComponentId(), 101);
        EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8(), "KExecutionError");
        ASSERT_EQ(error.GetMessageParams().size(), 1u);
        EXPECT_EQ(error.GetMessageParams()[0].GetAsUTF8(), "Empty query");
    }
    EXPECT_EQ(Settings().m_planCounter, 0);
}

TEST_F(DataEngineTest, TheTextIsTranslatedBeforeItIsPrepared)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::string sent;
    };
    // Each NUL becomes four characters, a backslash and three zeros. The comparison is exact, so
    // the blanks left where the escape clause stood count too.
    const Case cases[] = {
        {"NUL characters", std::u16string(u"SELECT 'a") + u'\0' + u"b" + u'\0' + u"'", "SELECT 'a\\000b\\000'"},
        {"escape clause", u"SELECT {fn ucase('a')}", "SELECT   upper ('a')  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KQueryExecutor> executor = Prepare(*m_engine, Kit::WString(c.text));
        EXPECT_EQ(executor->GetQuery(), c.sent);
        EXPECT_EQ(executor->GetQueryKind(), Kestova::QUERY_KIND_SELECT);
    }
}

TEST_F(DataEngineTest, EveryPrepareOfTheConnectionTakesTheNextPlanNumber)
{
    // The text is the same each time and the executor is dropped at once, yet each round moves the
    // counter on: numbers are neither shared nor given back.
    for (int i = 0; i < 3; ++i) {
        Prepare(*m_engine, Kit::WString("SELECT 1"));
    }
    EXPECT_EQ(Settings().m_planCounter, 3);

    // A second statement with its own engine continues at 4 instead of starting at 1, since the
    // counter belongs to the connection.
    Kestova::KStatement other(m_connection.get());
    std::unique_ptr<KDataEngine> otherEngine = NewEngine(other);
    Prepare(*otherEngine, Kit::WString("SELECT 1"));
    EXPECT_EQ(Settings().m_planCounter, 4);
}

TEST(PlanNameTest, ReadsAsThePrintfFormOfAddressAndCounter)
{
    int engine = 0;
    // The addresses are formatted and never dereferenced. They run from one hex digit to all bits
    // set.
    const void* addresses[] = {&engine, reinterpret_cast<const void*>(uintptr_t{0x1}),
                               reinterpret_cast<const void*>(UINTPTR_MAX), reinterpret_cast<const void*>(uintptr_t{0xabcdef0})};
    for (const void* address : addresses) {
        // The values cross a digit boundary (9 to 10) and both signs. INT32_MIN is the hard one,
        // because its magnitude does not fit in int32_t.
        for (int32_t counter : {0, 1, 9, 10, 12345, INT32_MAX, -1, INT32_MIN}) {
            char expected[40];
            std::snprintf(expected, sizeof expected, "_PLAN%p_%d", address, counter);
            EXPECT_EQ(KDataEngine::FormatPlanName(KDataEngine::PlanNamePrefix(address), counter).View(), expected);
        }
    }
}

TEST_F(DataEngineTest, OnlyADirectExecutionPassesOverAStatementTheServerCannotPrepare)
{
    const Kit::WString unpreparable("COPY nosuch FROM LOCAL '/nonexistent/a'");
    try {
        Prepare(*m_engine, unpreparable);
        FAIL() << "a statement the server cannot prepare was prepared";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "0A000");
    }

    // Set once for both rounds: the second Prepare must still pass over the COPY, though it is no
    // longer the first one after this call.
    m_engine->SetDirectExecute();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "direct execution" : "a later prepare of the same statement");
        std::unique_ptr<KQueryExecutor> executor = Prepare(*m_engine, unpreparable);
        EXPECT_EQ(executor->GetQueryKind(), Kestova::QUERY_KIND_NONE);
        EXPECT_EQ(executor->GetQuery(), "COPY nosuch FROM LOCAL '/nonexistent/a'");
    }
}

// The execution's own Prepare leaves a single statement without parameters to the executor, which
// prepares and runs it in one exchange (and fails there as here); any other prepare of a direct
// execution fails at once.
TEST_F(DataEngineTest, ADirectExecutionKeepsEveryOtherFailureOfPreparing)
{
    const struct {
        const char* text;
        const char* state;
        bool leftToTheExecution;
    } cases[] = {
        {"SELEC 1", "42601", true},
        {"SELECT nosuchcolumn FROM pg_class", "42703", true},
        {"SELECT nosuchcolumn FROM pg_class WHERE relname = ?", "42703", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Called anew for each case, because the first Prepare after it counts as the execution's
        // own. The inner loop must therefore run true before false. "SELEC 1" returns an
        // unprepared executor first and throws 42601 second; the text with a marker throws 42703
        // both times.
        m_engine->SetDirectExecute();
        for (bool executionsOwn : {true, false}) {
            try {
                std::unique_ptr<KQueryExecutor> executor = Prepare(*m_engine, Kit::WString(c.text));
                EXPECT_TRUE(executionsOwn && c.leftToTheExecution) << "prepared";
                EXPECT_EQ(executor->GetQueryKind(), Kestova::QUERY_KIND_NONE);
            } catch (const Kit::ErrorException& error) {
                EXPECT_FALSE(executionsOwn && c.leftToTheExecution) << "prepared at once";
                EXPECT_EQ(error.GetSqlState(), c.state);
            }
        }
    }
}

TEST_F(DataEngineTest, ATextOfSeveralStatementsStaysUnprepared)
{
    std::unique_ptr<KQueryExecutor> executor = Prepare(*m_engine, Kit::WString("SELECT 1; SELECT 2"));
    EXPECT_EQ(executor->GetQueryKind(), Kestova::QUERY_KIND_NONE);
    EXPECT_EQ(executor->GetNumParams(), 0u);
}

// Unprepared, the markers would reach the server as they are and the bound values nowhere.
TEST_F(DataEngineTest, ATextOfSeveralStatementsWithMarkersIsRefusedBeforeAnythingIsSent)
{
    // The plain round has to come first, as nothing here takes the direct setting back from the
    // engine.
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct execution" : "prepared");
        if (direct) m_engine->SetDirectExecute();
        try {
            Prepare(*m_engine, Kit::WString("INSERT INTO t VALUES (?); SELECT 1"));
            FAIL() << "prepared";
        } catch (const Kit::ErrorException& error) {
            EXPECT_EQ(error.GetSqlState(), "HYC00");
            EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8(), "KParametersInSeveralStatements");
        }
    }
    EXPECT_EQ(Settings().m_planCounter, 0);
}

} // namespace
