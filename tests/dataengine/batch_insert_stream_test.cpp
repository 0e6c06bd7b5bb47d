// Batch inserts on the native row stream, through the query executor against the test server
// that scripts/testserver-up starts.

#include "ExecutorSupport.h"

#include "DSIConnPropertyKey.h"
#include "KConnection.h"
#include "KDataEngine.h"
#include "KPGConnection.h"
#include "KQueryExecutor.h"
#include "KSettings.h"
#include "KStatement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ExecutorTest;
using Kestova::KPGDescribeResult;
using Kestova::KPGResult;
using Kestova::KQueryExecutor;

// Count compares whole strings, so this text has to match the driver's warning to the letter; a
// changed wording shows up as a count of 0.
const char kRejected[] = "Row rejected by server; the batch insert does not report why, see the server log";

// Each test gets a session of its own with an empty bulk table. Tests prepare an insert, execute
// batches of parameter sets through the executor, and read the outcome from the recorded statuses
// and warnings and from queries on the same connection. While a load is open,
// Settings().m_streamingExecutor points to the executor that feeds it.
class BatchInsertStreamTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (Env("KESTOVA_TEST_PORT").empty()) {
            GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
        }
        m_connection = std::make_unique<Kestova::KConnection>(&m_environment);
        m_statement = std::make_unique<TestStatement>(m_connection.get());
        Wire().Setup(Env("KESTOVA_TEST_HOST"), Env("KESTOVA_TEST_PORT"), "kestova", "trust_user", "");
        Wire().SetSSLMode("disable");
        ASSERT_TRUE(Wire().Connect()) << Wire().GetErrorMessage();
        // A temporary table lives as long as the session, so no test sees another's rows. The
        // width of varchar(10) matters: it is what makes the server refuse a longer word.
        Run("create temp table bulk (n int, word varchar(10))");
    }

    Kestova::KSettings& Settings() { return m_connection->GetSettings(); }
    Kestova::KPGConnection& Wire() { return Settings().m_pgConnection; }

    // The assertion makes this a void function, and its failure leaves Run but not the caller. In
    // SetUp it still keeps the test body from running, since gtest skips the body after a fatal
    // failure there.
    void Run(const std::string& sql)
    {
        KPGResult result = Wire().Execute(sql);
        ASSERT_NE(result.GetResultStatus(), PGRES_FATAL_ERROR) << Wire().GetErrorMessage();
    }

    // Gives the first column of the first row, so the query has to return at least one row.
    std::string Value0(const std::string& sql)
    {
        KPGResult result = Wire().Execute(sql);
        EXPECT_EQ(result.GetResultStatus(), PGRES_TUPLES_OK) << sql << ": " << Wire().GetErrorMessage();
        return result.IsCellNull(0, 0) ? "<null>" : result.GetCellValue(0, 0);
    }

    // Prepares as the data engine does.
    std::unique_ptr<KQueryExecutor> Prepare(const std::string& sql)
    {
        auto executor = std::make_unique<KQueryExecutor>(m_statement.get(), &Settings(), sql);
        // The counter is shared through the settings and goes up with each call, so two executors
        // prepared on one session get different plan names.
        const std::string plan = "_PLANstream_" + std::to_string(Settings().m_planCounter++);
        executor->SetPlanName(plan);
        KPGDescribeResult description = Wire().Prepare(plan, sql);
        // The executor takes its form from the server's description, so this comes after the
        // server has prepared the same plan name and text. The tests read the query kind and the
        // rewritten query after this step.
        executor->InitializePreparedExecutor(description);
        return executor;
    }

    void SetAutocommit(bool on)
    {
        m_connection->SetProperty(Kit::DSI_CONN_AUTOCOMMIT, Kit::AttributeData::MakeNewUInt32AttributeData(on ? 1 : 0));
    }

    uint64_t Execute(KQueryExecutor& executor, Sets& sets)
    {
        // Statuses are cleared so that Failures sees this batch alone. The listener's warnings are
        // kept, so Count adds up over the executions of one test.
        m_statuses.byNumber.clear();
        executor.Execute(&m_listener, &sets, nullptr, &m_statuses);
        Kit::IResult* result = executor.GetResults()->GetCurrentResult();
        EXPECT_TRUE(result != nullptr && result->HasRowCount());
        return result != nullptr ? result->GetRowCount() : 0;
    }

    // The statuses of sets 1 to count that are not success.
    std::map<uint64_t, Kit::DSIParamSetStatus> Failures(uint64_t count)
    {
        // Sets are numbered from 1. A set without a status is a test failure of its own and is not
        // put in the map, so a skipped set cannot pass for a successful one.
        std::map<uint64_t, Kit::DSIParamSetStatus> failures;
        for (uint64_t set = 1; set <= count; ++set) {
            auto found = m_statuses.byNumber.find(set);
            EXPECT_NE(found, m_statuses.byNumber.end()) << "set " << set << " has no status";
            if (found != m_statuses.byNumber.end() && found->second != Kit::DSI_PARAM_SET_SUCCESS) {
                failures[set] = found->second;
            }
        }
        return failures;
    }

    size_t Count(const std::string& text) const
    {
        size_t count = 0;
        for (const Warning& warning : m_listener.warnings) {
            count += warning.text == text ? 1 : 0;
        }
        return count;
    }

    // Members are destroyed in reverse order: the statement goes before the connection it hangs
    // on, and the connection before the environment it was built with.
    DriverSettings m_driverSettings;
    TestEnvironment m_environment;
    std::unique_ptr<Kestova::KConnection> m_connection;
    std::unique_ptr<TestStatement> m_statement;
    RecordingListener m_listener;
    Statuses m_statuses;
};

// Covers both ways a row can drop out of a load: on the client before it is sent, and on the
// server. Either way the remaining rows load, and the set's own number carries the error.
TEST_F(BatchInsertStreamTest, ManyRowsLoadWithRejectedRowsMarkedInTheirStatus)
{
    auto executor = Prepare("insert into bulk (n, word) values (?, ?)");
    // The kind has to be right before anything else is checked: the insert with parameter markers
    // is replaced by a COPY that keeps the table and column list.
    ASSERT_EQ(executor->GetQueryKind(), Kestova::QUERY_KIND_STREAMING_INSERT);
    EXPECT_EQ(executor->GetQuery(), "COPY bulk (n, word) FROM LOCAL STDIN NATIVE AUTO");

    // Row n stands at index n - 1, so rows[9] is set 10 and rows[2999] is set 3000, the numbers
    // expected in the failures below.
    std::vector<std::vector<Value>> rows;
    for (int n = 1; n <= 5000; ++n) {
        rows.push_back({Text(std::to_string(n)), Text("w" + std::to_string(n % 7))});
    }
    rows[9] = {Invalid(), Text("client")};         // cannot be converted: never sent
    rows[2999] = {Text("3000"), Text("far too long")}; // refused by the server
    // NULL and empty text in one row show that the stream keeps the two apart.
    rows[4999] = {Null(), Text("")};
    Sets sets(2, rows);

    // 5000 sets less the two failed ones; the row count leaves out both kinds of failure.
    EXPECT_EQ(Execute(*executor, sets), 4998u);
    EXPECT_EQ(Failures(5000), (std::map<uint64_t, Kit::DSIParamSetStatus>{{10, Kit::DSI_PARAM_SET_ERROR},
                                                                           {3000, Kit::DSI_PARAM_SET_ERROR}}));
    // Both failed rows warn, but one warning has the server's wording and the other a different
    // text, so the two causes can be told apart.
    EXPECT_EQ(Count(kRejected), 1u);
    EXPECT_EQ(m_listener.warnings.size(), 2u);
    // Autocommit is on: the load has ended and its rows are committed.
    EXPECT_EQ(Settings().m_streamingExecutor, nullptr);
    EXPECT_EQ(Settings().m_pgConnection.GetCopyChannel(), nullptr);
    EXPECT_EQ(Value0("select count(*) from bulk"), "4998");
    EXPECT_EQ(Value0("select count(*) from bulk where n in (10, 3000)"), "0");
    // The numbers 1 to 4999 add up to 12497500, and without 10 and 3000 that leaves 12494490. Row
    // 5000 adds nothing because sum skips NULL.
    EXPECT_EQ(Value0("select sum(n) from bulk"), std::to_string(5000 * 4999 / 2 - 10 - 3000));
    // The -1 stands in for a NULL n, and the match on word = '' would fail if the empty text had
    // been stored as NULL.
    EXPECT_EQ(Value0("select coalesce(n, -1) || ':' || word from bulk where word = ''"), "-1:");
    // 13 % 7 is 6; a spot check that words stayed with their numbers after row 10 was left out of
    // the stream.
    EXPECT_EQ(Value0("select word from bulk where n = 13"), "w6");
}

// With autocommit off, the load stays open between executions, and each execution still has to
// report the row count and failures of its own batch.
TEST_F(BatchInsertStreamTest, WithoutAutocommitExecutionsFeedOneLoadUntilItIsFinished)
{
    SetAutocommit(false);
    auto executor = Prepare("insert into bulk values (?, ?)");
    ASSERT_EQ(executor->GetQueryKind(), Kestova::QUERY_KIND_STREAMING_INSERT);

    // The server's row numbers count over the stream: its row 7 is set 2 of the second batch.
    Sets first(2, {{Text("1"), Text("a")}, {Text("x"), Text("bad")}, {Text("3"), Text("c")}, {Text("4"), Text("d")},
                   {Text("5"), Text("e")}});
    EXPECT_EQ(Execute(*executor, first), 4u);
    EXPECT_EQ(Failures(5), (std::map<uint64_t, Kit::DSIParamSetStatus>{{2, Kit::DSI_PARAM_SET_ERROR}}));
    // The stream is still open here, so the next execution of the same executor adds to it instead
    // of starting another COPY.
    EXPECT_EQ(Settings().m_streamingExecutor, executor.get());

    Sets second(2, {{Text("6"), Text("f")}, {Text("y"), Text("bad")}, {Text("8"), Text("h")}, {Text("9"), Text("i")},
                    {Text("10"), Text("j")}});
    EXPECT_EQ(Execute(*executor, second), 4u);
    EXPECT_EQ(Failures(5), (std::map<uint64_t, Kit::DSIParamSetStatus>{{2, Kit::DSI_PARAM_SET_ERROR}}));
    EXPECT_EQ(Count(kRejected), 2u);

    KPGResult finished = executor->FinishStreamingExecution();
    // The command status counts the whole load, 4 rows from each batch, where Execute reported 4
    // at a time.
    EXPECT_STREQ(finished.GetCommandStatus(), "COPY 8");
    EXPECT_EQ(Settings().m_streamingExecutor, nullptr);
    // A second finish finds no stream of this executor.
    EXPECT_EQ(executor->FinishStreamingExecution().GetResultStatus(), PGRES_FATAL_ERROR);
    // The missing letters would be those of rows 2 and 7. The query runs in the loading session,
    // so it sees the rows without a commit.
    EXPECT_EQ(Value0("select string_agg(word, '' order by n) from bulk"), "acdefhij");
}

TEST_F(BatchInsertStreamTest, ExecutingAnotherStreamingStatementEndsTheOpenStreamFirst)
{
    SetAutocommit(false);
    auto first = Prepare("insert into bulk values (?, ?)");
    // Both are prepared before the first one executes, because preparing ends an open stream too
    // and would hide what the second execution does.
    auto second = Prepare("insert into bulk (n) values (?)");
    Sets rows(2, {{Text("1"), Text("a")}, {Text("2"), Text("b")}});
    EXPECT_EQ(Execute(*first, rows), 2u);
    ASSERT_EQ(Settings().m_streamingExecutor, first.get());

    // Executing another executor first ends the open stream, whose rows stay loaded.
    Sets more(1, {{Text("3")}, {Text("4")}});
    EXPECT_EQ(Execute(*second, more), 2u);
    EXPECT_EQ(Settings().m_streamingExecutor, second.get());
    // The load has to be finished before the same connection can run the count below.
    second->FinishStreamingExecution();
    EXPECT_EQ(Value0("select count(*) from bulk"), "4");
}

// A catalog function on another statement ends the open stream first, as preparing does: the
// session is free for its query, and the commit stores every row the stream sent.
TEST_F(BatchInsertStreamTest, ACatalogQueryEndsTheOpenStreamFirst)
{
    SetAutocommit(false);
    Kestova::KStatement other(m_connection.get());
    // The engine is declared after its statement, so it is destroyed first.
    std::unique_ptr<Kestova::KDataEngine> engine(static_cast<Kestova::KDataEngine*>(other.CreateDataEngine()));
    auto executor = Prepare("insert into bulk values (?, ?)");
    // One executor serves both rounds: it has to be able to open a new stream after a catalog
    // query ended its last one. Two rounds of two rows give the 4 counted at the end.
    for (const Kit::DSIMetadataTableID table : {Kit::DSI_TABLES_METADATA, Kit::DSI_TYPE_INFO_METADATA}) {
        SCOPED_TRACE(table);
        Sets rows(2, {{Text("1"), Text("a")}, {Text("2"), Text("b")}});
        EXPECT_EQ(Execute(*executor, rows), 2u);
        // Without an open stream here, the check for nullptr after the catalog query would prove
        // nothing.
        ASSERT_EQ(Settings().m_streamingExecutor, executor.get());

        std::unique_ptr<Kit::DSIMetadataSource> catalog =
            engine->MakeNewMetadataTable(table, {}, Kit::WString("\\"), Kit::WString("\""), false);
        EXPECT_TRUE(catalog->Move(Kit::DSI_DIRECTION_NEXT, 0));
        catalog->CloseCursor();
        EXPECT_EQ(Settings().m_streamingExecutor, nullptr);
    }
    // Autocommit is off, so the rows of both rounds are still uncommitted until this call.
    m_connection->Commit();
    EXPECT_EQ(Value0("select count(*) from bulk"), "4");
}

} // namespace
