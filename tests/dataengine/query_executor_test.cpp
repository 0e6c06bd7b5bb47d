/*
 * Tests KQueryExecutor from classification to results. One group feeds it hand-built descriptions
 * and needs no server; the other runs statements on a test server and is skipped without one.
 * Control mostly takes one path: an executor is made from a text, perhaps given a plan name and a
 * description, executed with parameter sets, a listener and a status recorder, and its current
 * result is then read. Settings, listener and statuses belong to the fixture and outlast an
 * execution, so tests that run several clear or change them in between.
 */
#include "ExecutorSupport.h"

#include "KConnection.h"
#include "KNextResultHolder.h"
#include "KPGConnection.h"
#include "KQueryExecutor.h"
#include "KSettings.h"
#include "libpq-int.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <future>
#include <thread>
#include <unistd.h>

namespace {

using namespace ExecutorTest;
using Kestova::KPGDescribeResult;
using Kestova::KPGResult;
using Kestova::KQueryExecutor;
using Kestova::QueryKind;

// A statement of a connection object whose session the test opens on the test server itself.
class ExecutorFixture : public testing::Test {
protected:
    // The statement is built on the connection object, which exists here without a session. Tests
    // of the description alone need no more than that.
    void SetUp() override
    {
        m_connection = std::make_unique<Kestova::KConnection>(&m_environment);
        m_statement = std::make_unique<TestStatement>(m_connection.get());
    }

    // Returned by reference, so a test that changes a setting changes what executors of this
    // fixture see through their pointer.
    Kestova::KSettings& Settings() { return m_connection->GetSettings(); }
    Kestova::KPGConnection& Wire() { return Settings().m_pgConnection; }

    std::unique_ptr<KQueryExecutor> NewExecutor(const std::string& text)
    {
        // The executor gets plain pointers to the statement and the settings. Tests hold it in a
        // local variable, so it is gone before the fixture's members are.
        return std::make_unique<KQueryExecutor>(m_statement.get(), &Settings(), text);
    }

    // Members are destroyed in reverse order: statement, connection, environment, driver settings.
    // Each later one may point to an earlier one, so the declarations must keep this order.
    DriverSettings m_driverSettings;
    TestEnvironment m_environment;
    std::unique_ptr<Kestova::KConnection> m_connection;
    std::unique_ptr<TestStatement> m_statement;
};

// A description as the server sends it for a prepared statement: its parameters and one command
// description with the command's name and streaming command.
struct Parameter {
    // Tests use 6 for integer, 9 for varchar, 14 for interval and 16 for numeric. A type modifier
    // of -1 means that the type has none.
    uint64_t oid;
    int typeModifier;
    bool notNull;
};

// Builds the chain a describe yields: the head result holds the parameters, and the result linked
// behind it holds the command tag and the streaming command. No connection takes part, so both are
// made with a null one.
KPGDescribeResult Description(const char* command, const char* streamingCommand,
                              const std::vector<Parameter>& parameters = {})
{
    pg_result* result = PQmakeEmptyPGresult(nullptr, PGRES_COMMAND_OK);
    result->parameterCount = static_cast<int>(parameters.size());
    // Allocated from the result's own storage, so it is released together with the result. The
    // extra element keeps the request above zero bytes when there are no parameters, and the last
    // argument asks for storage aligned for structures.
    result->parameters = static_cast<ParameterDescription*>(
        pqResultAlloc(result, sizeof(ParameterDescription) * (parameters.size() + 1), true));
    for (size_t i = 0; i < parameters.size(); ++i) {
        result->parameters[i] = {parameters[i].oid, parameters[i].typeModifier,
                                 static_cast<uint8_t>(parameters[i].notNull)};
    }
    pg_result* commandDescription = PQmakeEmptyPGresult(nullptr, PGRES_COMMAND_OK);
    std::strncpy(commandDescription->commandTag, command, sizeof commandDescription->commandTag - 1);
    // Null stays null instead of becoming an empty string, so a test can pass on either form of
    // "nothing offered".
    commandDescription->copyText =
        streamingCommand ? pqResultStrdup(commandDescription, streamingCommand) : nullptr;
    result->next = commandDescription;
    return KPGDescribeResult(nullptr, result);
}

using ClassificationTest = ExecutorFixture;

TEST_F(ClassificationTest, KindAndStreamingCommandFollowTheDescription)
{
    // One nullable integer, enough to meet the condition that a promoted INSERT has parameters.
    const std::vector<Parameter> one = {{6, -1, false}};
    struct Case {
        const char* command;
        const char* streamingCommand;
        std::vector<Parameter> parameters;
        bool disableCopyLocal;
        bool directBatchInsert;
        QueryKind kind;
        std::string query;
    };
    // With direct batch insert, AUTO turns into DIRECT at the end of the command or before NO
    // COMMIT. Lower-case auto, an AUTO with a blank behind it and a text shorter than the word
    // stay as they are, while the INSERT is still promoted. Command names are compared with regard
    // to case, so "insert" is of the other kind.
    const Case cases[] = {
        {"INSERT", "COPY t FROM LOCAL STDIN NATIVE AUTO", one, false, false, Kestova::QUERY_KIND_STREAMING_INSERT,
         "COPY t FROM LOCAL STDIN NATIVE AUTO"},
        {"INSERT", "COPY t FROM LOCAL STDIN NATIVE AUTO", one, false, true, Kestova::QUERY_KIND_STREAMING_INSERT,
         "COPY t FROM LOCAL STDIN NATIVE DIRECT"},
        {"INSERT", "COPY t NATIVE AUTO NO COMMIT", one, false, true, Kestova::QUERY_KIND_STREAMING_INSERT,
         "COPY t NATIVE DIRECT NO COMMIT"},
        {"INSERT", "COPY t NATIVE auto", one, false, true, Kestova::QUERY_KIND_STREAMING_INSERT,
         "COPY t NATIVE auto"},
        {"INSERT", "COPY t NATIVE AUTO ", one, false, true, Kestova::QUERY_KIND_STREAMING_INSERT,
         "COPY t NATIVE AUTO "},
        {"INSERT", "UTO", one, false, true, Kestova::QUERY_KIND_STREAMING_INSERT, "UTO"},
        // Not promoted: no parameters, COPY LOCAL switched off, nothing offered, not an INSERT.
        {"INSERT", "COPY t NATIVE AUTO", {}, false, false, Kestova::QUERY_KIND_INSERT, "insert"},
        {"INSERT", "COPY t NATIVE AUTO", one, true, false, Kestova::QUERY_KIND_INSERT, "insert"},
        {"INSERT", "", one, false, false, Kestova::QUERY_KIND_INSERT, "insert"},
        {"UPDATE", "COPY t NATIVE AUTO", one, false, false, Kestova::QUERY_KIND_OTHER, "insert"},
        {"COPY_LOCAL", nullptr, {}, false, false, Kestova::QUERY_KIND_COPY_LOCAL, "insert"},
        {"insert", nullptr, one, false, false, Kestova::QUERY_KIND_OTHER, "insert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " / " + (c.streamingCommand ? c.streamingCommand : "null"));
        // Both switches are set anew for every case, because they live in the fixture and would
        // otherwise carry over.
        Settings().m_disableCopyLocal = c.disableCopyLocal;
        m_statement->directBatchInsert = c.directBatchInsert;
        auto executor = NewExecutor("insert");
        KPGDescribeResult description = Description(c.command, c.streamingCommand, c.parameters);
        executor->InitializePreparedExecutor(description);
        EXPECT_EQ(executor->GetQueryKind(), c.kind);
        // Promotion replaces the executor's text with the streaming command; without it the text
        // stays the one given at construction.
        EXPECT_EQ(executor->GetQuery(), c.query);
        EXPECT_EQ(executor->GetNumParams(), c.parameters.size());
        // A result is there as soon as the description is known, before anything runs. For a
        // statement without rows it is a row count whose value is still unknown.
        Kit::IResult* result = executor->GetResults()->GetCurrentResult();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetResultType(), Kit::DSI_ROW_COUNT);
        EXPECT_FALSE(result->HasRowCount());
    }
}

TEST_F(ClassificationTest, OnlyTheLeadingWordOfTheCommandIsCompared)
{
    // "SELECTED" and "SHOWS" count as well, so the comparison looks at how the tag begins and
    // doesn't ask where the word ends.
    for (const char* command : {"SELECT", "SELECTED", "SHOWS", "EXPLAIN ANALYZE"}) {
        SCOPED_TRACE(command);
        auto executor = NewExecutor("select");
        KPGDescribeResult description = Description(command, nullptr);
        executor->InitializePreparedExecutor(description);
        EXPECT_EQ(executor->GetQueryKind(), Kestova::QUERY_KIND_SELECT);
        EXPECT_EQ(executor->GetResults()->GetCurrentResult()->GetResultType(), Kit::DSI_RESULT_SET);
    }
}

TEST_F(ClassificationTest, DirectBatchInsertFromTheConnectionRewritesToo)
{
    // Here the statement's own flag is left alone, which shows that the connection's setting is
    // enough to get DIRECT.
    Settings().m_directBatchInsert = true;
    auto executor = NewExecutor("insert");
    KPGDescribeResult description = Description("INSERT", "COPY t NATIVE AUTO", {{6, -1, false}});
    executor->InitializePreparedExecutor(description);
    EXPECT_EQ(executor->GetQuery(), "COPY t NATIVE DIRECT");
}

TEST_F(ClassificationTest, RefusedPromotionIsLoggedAtInfoOnly)
{
    // The description offers a stream but has no parameters, so promotion is refused at both
    // levels; the line appears at LOG_INFO and is missing at LOG_WARNING.
    for (Kit::LogLevel level : {Kit::LOG_WARNING, Kit::LOG_INFO}) {
        m_statement->log.lines.clear();
        m_statement->log.SetLogLevel(level);
        auto executor = NewExecutor("insert");
        KPGDescribeResult description = Description("INSERT", "COPY t NATIVE AUTO");
        executor->InitializePreparedExecutor(description);
        EXPECT_EQ(m_statement->log.Has("can't promote to streaming: COPY t NATIVE AUTO"), level == Kit::LOG_INFO);
    }
}

TEST_F(ClassificationTest, ParametersAreDescribedFromTheirServerTypes)
{
    auto executor = NewExecutor("insert");
    // A varchar modifier is the length plus 4, so 104 means 100. A numeric modifier holds the
    // precision in its upper half and the scale plus 4 in its lower: (10 << 16) + 6 gives 10 and
    // 2. The low part of the interval's modifier, 3, comes out as its precision.
    KPGDescribeResult description = Description("INSERT", nullptr,
                                                {{6, -1, true},           // integer, NOT NULL
                                                 {9, 104, false},         // varchar(100)
                                                 {16, (10 << 16) + 2 + 4, false},  // numeric(10,2)
                                                 {14, 0x80000 | 0x4000000 | 0x10000000 | 3, false}});  // day to second(3)
    executor->InitializePreparedExecutor(description);

    struct Expected {
        Kit::DSINullable nullable;
        int16_t sqlType;
        uint64_t length;
        int16_t intervalPrecision;
        int16_t precision;
        int16_t scale;
    };
    // Length is filled for the character type, precision and scale for numeric. The interval uses
    // both precision fields: 9 for its leading part and 3 for the fraction of a second.
    const Expected plain[] = {{Kit::DSI_NO_NULLS, SQL_BIGINT, 0, 0, 0, 0},
                              {Kit::DSI_NULLABLE, SQL_WVARCHAR, 100, 0, 0, 0},
                              {Kit::DSI_NULLABLE, SQL_NUMERIC, 0, 0, 10, 2},
                              {Kit::DSI_NULLABLE, SQL_INTERVAL_DAY_TO_SECOND, 0, 9, 3, 0}};
    // A Jet client sees the integer as NUMERIC, without metadata from the type modifier, and
    // character types in their narrow forms.
    const Expected jet[] = {{Kit::DSI_NO_NULLS, SQL_NUMERIC, 0, 0, 0, 0},
                            {Kit::DSI_NULLABLE, SQL_VARCHAR, 100, 0, 0, 0},
                            {Kit::DSI_NULLABLE, SQL_NUMERIC, 0, 0, 10, 2},
                            {Kit::DSI_NULLABLE, SQL_INTERVAL_DAY_TO_SECOND, 0, 9, 3, 0}};
    for (bool isJet : {false, true}) {
        SCOPED_TRACE(isJet ? "Jet client" : "other client");
        Settings().m_isJetClient = isJet;
        Settings().m_columnsAsChar = isJet;
        Manager manager;
        // The executor was initialized once and is asked twice, so the Jet and narrow-character
        // settings take effect when parameters are populated, not when the description is read.
        executor->PopulateParameters(&manager);
        ASSERT_EQ(manager.sources.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            const Expected& expected = isJet ? jet[i] : plain[i];
            Source& source = *manager.sources[i];
            SCOPED_TRACE(i);
            // Parameter numbers start at 1, the index of the sources at 0.
            EXPECT_EQ(source.GetParameterNumber(), i + 1);
            EXPECT_EQ(source.nullable, expected.nullable);
            EXPECT_EQ(source.sqlType, expected.sqlType);
            EXPECT_EQ(source.direction, Kit::DSI_PARAM_INPUT);
            EXPECT_FALSE(source.isUnsigned);
            EXPECT_EQ(source.length, expected.length);
            EXPECT_EQ(source.intervalPrecision, expected.intervalPrecision);
            EXPECT_EQ(source.precision, expected.precision);
            EXPECT_EQ(source.scale, expected.scale);
        }
    }
}

TEST_F(ClassificationTest, AnEmptyTextFailsBeforeReachingTheServer)
{
    auto executor = NewExecutor("");
    // The first argument is the number of parameters and the list holds the sets: this is one set
    // without values, the usual form here for a statement without parameters.
    Sets sets(0, {{}});
    Statuses statuses;
    RecordingListener listener;
    try {
        // This fixture has no open session, so the expected error has to come from the check of
        // the text itself.
        executor->Execute(&listener, &sets, nullptr, &statuses);
        FAIL() << "an empty text executed";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "42000");
        // The executor's own errors carry a message key, with the readable text as the first
        // parameter. Errors from the server carry the server's text in its place.
        EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8(), "KExecutionError");
        EXPECT_EQ(error.GetMessageParams().at(0).GetAsUTF8(), "Empty query");
    }
}

// The test server's native code for a SQLSTATE: six bits per character.
int32_t NativeCodeOf(const std::string& sqlState)
{
    int32_t code = 0;
    for (size_t i = 0; i < 5; ++i) {
        // The first character goes into the lowest six bits. "22012" gives 2 + 2 * 64 + 0 + 1 *
        // 262144 + 2 * 16777216 = 33816706. Letters fit too: 'P' - '0' is 32. The text must have
        // five characters.
        code += ((sqlState[i] - '0') & 0x3F) << (6 * i);
    }
    return code;
}

// Against the test server that scripts/testserver-up starts; skipped without it.
class ExecutorServerTest : public ExecutorFixture {
protected:
    void SetUp() override
    {
        // Checked before the base SetUp, so a skipped test builds no connection object; its body
        // doesn't run, and nothing touches the null pointers.
        if (Env("KESTOVA_TEST_PORT").empty()) {
            GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
        }
        ExecutorFixture::SetUp();
        Wire().Setup(Env("KESTOVA_TEST_HOST"), Env("KESTOVA_TEST_PORT"), "kestova", "trust_user", "");
        Wire().SetSSLMode("disable");
        // A fatal failure in SetUp keeps the body from running, so tests can take the session for
        // granted.
        ASSERT_TRUE(Wire().Connect()) << Wire().GetErrorMessage();
        // INSERTs stay on the prepared path here; the batch-insert stream has tests of its own.
        Settings().m_disableCopyLocal = true;
        // The primary key is what lets tests provoke error 23505, and name accepts NULL in the
        // table.
        Run("create temp table items (id int primary key, name varchar(20))");
    }

    void Run(const std::string& sql)
    {
        // Goes straight over the wire connection, past the executor under test, so preparing data
        // leaves the listener and the statuses alone.
        KPGResult result = Wire().Execute(sql);
        ASSERT_NE(result.GetResultStatus(), PGRES_FATAL_ERROR) << Wire().GetErrorMessage();
    }

    // The first column of every row, NULL as "<null>".
    std::vector<std::string> Column(const std::string& sql)
    {
        KPGResult result = Wire().Execute(sql);
        // A non-fatal check, as gtest's fatal ones need a function returning void. After a failure
        // the caller's comparison reports the difference as well.
        EXPECT_NE(result.GetResultStatus(), PGRES_FATAL_ERROR) << sql << ": " << Wire().GetErrorMessage();
        std::vector<std::string> values;
        for (int row = 0; row < result.GetNumberOfTuples(); ++row) {
            values.push_back(result.IsCellNull(row, 0) ? "<null>" : result.GetCellValue(row, 0));
        }
        return values;
    }

    // Prepares as the data engine does.
    std::unique_ptr<KQueryExecutor> Prepare(const std::string& sql)
    {
        auto executor = NewExecutor(sql);
        // The counter gives each plan in the session a name of its own; the server refuses a name
        // that is still in use.
        const std::string plan = "_PLANtest_" + std::to_string(Settings().m_planCounter++);
        executor->SetPlanName(plan);
        KPGDescribeResult description = Wire().Prepare(plan, sql);
        // A text of several statements has no single description, so its executor stays
        // uninitialized: kind NONE, no parameters and no current result until it is executed.
        if (description.GetNumberOfCommandDescriptors() == 1) {
            executor->InitializePreparedExecutor(description);
        }
        return executor;
    }

    // Prepares as the data engine does for SQLExecDirect of a single statement without parameters:
    // on execution, in one exchange with the server.
    std::unique_ptr<KQueryExecutor> PrepareDirect(const std::string& sql)
    {
        auto executor = NewExecutor(sql);
        executor->SetPlanName("_PLANtest_" + std::to_string(Settings().m_planCounter++));
        // Nothing is sent here. An error in the statement therefore shows up in Execute rather
        // than in this call, and kind and results are not known before then.
        executor->PrepareWithExecution();
        return executor;
    }

    // What an execution shows the application: its error, or its row count or rows, up to an
    // error met while fetching.
    std::string Outcome(const std::function<std::unique_ptr<KQueryExecutor>()>& prepare)
    {
        // Declared outside the try block so that rows read before an error stay in the text: "rows
        // + +" followed by " error ...". An error before the first result leaves just the " error
        // ..." part, with its leading blank.
        std::string outcome;
        try {
            // Owned inside the try block, so the executor is destroyed before the handler runs and
            // before the next outcome is taken on the same connection.
            std::unique_ptr<KQueryExecutor> executor = prepare();
            Sets sets(0, {{}});
            executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
            Kit::IResult* result = executor->GetResults()->GetCurrentResult();
            if (result->GetResultType() == Kit::DSI_ROW_COUNT) {
                return "count " + std::to_string(result->GetRowCount());
            }
            outcome = "rows";
            while (result->Move(Kit::DSI_DIRECTION_NEXT, 0)) {
                outcome += " +";
            }
            result->CloseCursor();
        } catch (const Kit::ErrorException& error) {
            outcome += " error " + error.GetSqlState() + " " + std::to_string(error.GetNativeErrorCode()) + " " +
                       error.GetMessageKeyOrText().GetAsUTF8();
        }
        return outcome;
    }

    uint64_t RowCount(KQueryExecutor& executor)
    {
        Kit::IResult* result = executor.GetResults()->GetCurrentResult();
        EXPECT_NE(result, nullptr);
        EXPECT_TRUE(result != nullptr && result->HasRowCount());
        // The null check is repeated because the expectations above don't stop the function; a
        // missing result yields 0 after the failure is recorded.
        return result != nullptr ? result->GetRowCount() : 0;
    }

    // Both collect over all executions of a test, so a second execution adds to what the first
    // left unless the test clears them.
    RecordingListener m_listener;
    Statuses m_statuses;
};

TEST_F(ExecutorServerTest, PreparedStatementsAreClassifiedByTheServer)
{
    struct Case {
        const char* sql;
        QueryKind kind;
        Kit::DSIResultType resultType;
        uint16_t parameters;
    };
    // The expected kinds come from the server's description, so this checks the tags it really
    // sends. UPDATE and DELETE share the other kind, and both still get a row count result.
    const Case cases[] = {
        {"select id, name from items where id = ?", Kestova::QUERY_KIND_SELECT, Kit::DSI_RESULT_SET, 1},
        {"insert into items values (?, ?)", Kestova::QUERY_KIND_INSERT, Kit::DSI_ROW_COUNT, 2},
        {"update items set name = ? where id = ?", Kestova::QUERY_KIND_OTHER, Kit::DSI_ROW_COUNT, 2},
        {"delete from items", Kestova::QUERY_KIND_OTHER, Kit::DSI_ROW_COUNT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        auto executor = Prepare(c.sql);
        EXPECT_EQ(executor->GetQueryKind(), c.kind);
        EXPECT_EQ(executor->GetNumParams(), c.parameters);
        EXPECT_EQ(executor->GetResults()->GetCurrentResult()->GetResultType(), c.resultType);
    }
    // Two statements bring two command descriptions, and Prepare then skips the initialization.
    auto several = Prepare("select 1; select 2");
    EXPECT_EQ(several->GetQueryKind(), Kestova::QUERY_KIND_NONE);
    EXPECT_EQ(several->GetNumParams(), 0);
    EXPECT_EQ(several->GetResults()->GetCurrentResult(), nullptr);
}

TEST_F(ExecutorServerTest, AFailedSetOfAnArrayIsRecordedAndTheOthersRun)
{
    // Id 2 is occupied in advance, so the second set of the first case runs into the primary key.
    Run("insert into items values (2, 'taken')");
    struct Case {
        const char* name;
        Value failing;
    };
    // The two failures arise in different places: a duplicate key on the server, and a value that
    // can't be converted and so never gets there. Both must leave the same statuses, count and
    // rows.
    const Case cases[] = {{"rejected by the server", Text("2")}, {"not convertible on the client", Invalid()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes ids 1 and 3 left by the previous case and keeps the row that the duplicate
        // needs.
        Run("delete from items where id <> 2");
        m_listener.warnings.clear();
        m_statuses.byNumber.clear();
        auto executor = Prepare("insert into items values (?, ?)");
        Sets sets(2, {{Text("1"), Text("one")}, {c.failing, Text("two")}, {Text("3"), Null()}});
        executor->Execute(&m_listener, &sets, nullptr, &m_statuses);

        EXPECT_EQ(m_statuses.byNumber, (std::map<uint64_t, Kit::DSIParamSetStatus>{
                                           {1, Kit::DSI_PARAM_SET_SUCCESS},
                                           {2, Kit::DSI_PARAM_SET_ERROR},
                                           {3, Kit::DSI_PARAM_SET_SUCCESS}}));
        // The count is the sum over the sets that succeeded, two of three.
        EXPECT_EQ(RowCount(*executor), 2u);
        // The failed set's record is an error, not a warning.
        ASSERT_EQ(m_listener.warnings.size(), 1u);
        // SQLSTATE class 01 is the class of warnings. The record arrives through the warning
        // listener all the same, so its state is what marks it as an error.
        EXPECT_NE(m_listener.warnings[0].sqlState.substr(0, 2), "01");
        EXPECT_FALSE(m_listener.warnings[0].text.empty());
        // Row 2 still reads "taken", so the failed set changed nothing, and set 3 ran although the
        // one before it had failed.
        EXPECT_EQ(Column("select coalesce(name, '<null>') from items order by id"),
                  (std::vector<std::string>{"one", "taken", "<null>"}));
    }
}

TEST_F(ExecutorServerTest, FailuresOfEverySetAreTheServersErrors)
{
    Run("insert into items values (1, 'taken')");
    // A single set throws its error.
    auto executor = Prepare("insert into items values (?, ?)");
    // With a single set there is no other set to go on with, so its error is thrown; the status is
    // recorded nevertheless.
    Sets once(2, {{Text("1"), Text("again")}});
    try {
        executor->Execute(&m_listener, &once, nullptr, &m_statuses);
        FAIL() << "a duplicate key was inserted";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "23505");
        EXPECT_EQ(error.GetNativeErrorCode(), NativeCodeOf("23505"));
        EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8().rfind("duplicate key", 0), 0u);
    }
    EXPECT_EQ(m_statuses.byNumber, (std::map<uint64_t, Kit::DSIParamSetStatus>{{1, Kit::DSI_PARAM_SET_ERROR}}));

    // In an array each set has its own record, numbered with the set; none is thrown.
    m_statuses.byNumber.clear();
    Sets twice(2, {{Text("1"), Text("again")}, {Text("1"), Text("and again")}});
    executor->Execute(&m_listener, &twice, nullptr, &m_statuses);
    EXPECT_EQ(m_statuses.byNumber, (std::map<uint64_t, Kit::DSIParamSetStatus>{{1, Kit::DSI_PARAM_SET_ERROR},
                                                                               {2, Kit::DSI_PARAM_SET_ERROR}}));
    // The listener was not cleared after the single set, so exactly two records also show that the
    // thrown error had left none.
    ASSERT_EQ(m_listener.warnings.size(), 2u);
    for (const Warning& record : m_listener.warnings) {
        EXPECT_EQ(record.sqlState, "23505");
        EXPECT_EQ(record.nativeCode, NativeCodeOf("23505"));
    }
    // With every set failed the count is a known zero, not an unknown count.
    EXPECT_EQ(RowCount(*executor), 0u);
}

TEST_F(ExecutorServerTest, AStatementWithoutParametersRunsOnceAndCountsItsRows)
{
    Run("insert into items values (1, 'a'), (2, 'b'), (3, 'c')");
    auto executor = Prepare("update items set name = 'x' where id > 1");
    // Three sets are offered, yet without parameters they would all be the same statement. It runs
    // once and changes ids 2 and 3, hence a count of 2.
    Sets sets(0, {{}, {}, {}});
    executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
    EXPECT_EQ(RowCount(*executor), 2u);

    // A statement that reports no rows at all leaves the count unknown.
    auto create = Prepare("create temp table other_items (id int)");
    Sets once(0, {{}});
    create->Execute(&m_listener, &once, nullptr, &m_statuses);
    // CREATE TABLE reports no number, and an application must be able to tell that from zero rows.
    EXPECT_FALSE(create->GetResults()->GetCurrentResult()->HasRowCount());
    EXPECT_TRUE(m_listener.warnings.empty());
}

TEST_F(ExecutorServerTest, DataAtExecutionGoesAsThePiecesJoined)
{
    auto executor = Prepare("insert into items values (?, ?)");
    Manager manager;
    // Pieces are handed over through a parameter source, and populating is what creates the
    // sources. Index 1 is the second parameter, name.
    executor->PopulateParameters(&manager);
    // Set 1 gets three pieces, set 2 only empty ones (the empty value), set 3 one NULL piece.
    const std::vector<std::pair<uint64_t, std::optional<std::string>>> pieces = {
        {1, "hello"}, {1, ""}, {1, "abc"}, {2, ""}, {2, ""}, {3, std::nullopt}};
    for (const auto& [set, text] : pieces) {
        Source& name = *manager.sources[1];
        name.Set(text);
        // The set number files the piece, so pieces of one set are joined in the order of the
        // calls: "hello", "" and "abc" make "helloabc". An empty piece still makes a value, while
        // a null one makes NULL.
        executor->PushParamData(set, &name);
    }
    executor->FinalizePushedParamData();
    // Pushed() marks the parameter whose value was sent in advance, so the executor takes the
    // collected pieces in its place.
    Sets sets(2, {{Text("1"), Pushed()}, {Text("2"), Pushed()}, {Text("3"), Pushed()}});
    executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
    EXPECT_EQ(RowCount(*executor), 3u);
    EXPECT_EQ(Column("select coalesce(name, '<null>') from items order by id"),
              (std::vector<std::string>{"helloabc", "", "<null>"}));

    // The pieces went with that execution (one without any sends NULL), and go with one that
    // fails too.
    Run("delete from items");
    // This is set 1 of a new execution, and set 1 had "helloabc" before. A NULL in the table
    // proves that the old pieces were dropped.
    Sets again(2, {{Text("4"), Pushed()}});
    executor->Execute(&m_listener, &again, nullptr, &m_statuses);
    EXPECT_EQ(Column("select coalesce(name, '<null>') from items"), (std::vector<std::string>{"<null>"}));

    // Turned on to get an execution that fails: the NULL in the first parameter meets the NO_NULLS
    // set on it below.
    Settings().m_enforceBatchInsertNullConstraints = true;
    Source& name = *manager.sources[1];
    name.Set("stale");
    executor->PushParamData(1, &name);
    Sets failing(2, {{Null(), Pushed()}});
    failing.At(0).nullable = Kit::DSI_NO_NULLS;
    EXPECT_THROW(executor->Execute(&m_listener, &failing, nullptr, &m_statuses), Kit::ErrorException);
    // Pushed for the same set number as "stale". Had the failed execution kept its piece, the two
    // would be joined and the row would read "stalefresh".
    name.Set("fresh");
    executor->PushParamData(1, &name);
    Sets fresh(2, {{Text("5"), Pushed()}});
    executor->Execute(&m_listener, &fresh, nullptr, &m_statuses);
    EXPECT_EQ(Column("select coalesce(name, '<null>') from items where id = 5"), (std::vector<std::string>{"fresh"}));
}

TEST_F(ExecutorServerTest, NullForANotNullParameterFailsOnlyWhenEnforced)
{
    for (bool enforce : {false, true}) {
        SCOPED_TRACE(enforce);
        Run("delete from items");
        // Set before the executor is made, once for each mode. The table is emptied first so that
        // id 1 is free in both rounds.
        Settings().m_enforceBatchInsertNullConstraints = enforce;
        auto executor = Prepare("insert into items values (?, ?)");
        Sets sets(2, {{Text("1"), Null()}});
        // The mark is on the input parameter, not on the column, which does accept NULL. That is
        // why the insert succeeds with the check off.
        sets.At(1).nullable = Kit::DSI_NO_NULLS;
        if (!enforce) {
            executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
            EXPECT_EQ(RowCount(*executor), 1u);
            continue;
        }
        try {
            executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
            FAIL() << "a NULL went to a NOT NULL parameter";
        } catch (const Kit::ErrorException& error) {
            EXPECT_EQ(error.GetSqlState(), "HY000");
            EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8(), "KExecutionError");
            // The search ends at the opening quote, as the column name behind it is not part of
            // what is compared.
            EXPECT_NE(error.GetMessageParams().at(0).GetAsUTF8().find(
                          "Could not COPY due to NULL values inserted in columns with NOT NULL constraint '"),
                      std::string::npos);
        }
        // The report did not leave the connection busy.
        EXPECT_EQ(Column("select count(*) from items"), (std::vector<std::string>{"0"}));
    }
}

TEST_F(ExecutorServerTest, ARuntimeErrorCarriesTheServersStateAndIsLogged)
{
    m_statement->log.SetLogLevel(Kit::LOG_ERROR);
    for (bool prepared : {true, false}) {
        SCOPED_TRACE(prepared ? "prepared" : "simple");
        m_statement->log.lines.clear();
        // The division depends on a row, so preparing it succeeds and the error belongs to the
        // execution. The simple path sends a constant division, which fails once it is run.
        auto executor = prepared ? Prepare("select 1 / (id - id) from items") : NewExecutor("select 1/0");
        // Comes after Prepare and before Execute: the prepared query needs a row to divide by zero
        // on. In the second round the row is already there, and the conflict clause lets the
        // statement pass.
        Run("insert into items values (7, 'x') on conflict do nothing");
        Sets sets(0, {{}});
        try {
            executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
            FAIL() << "division by zero succeeded";
        } catch (const Kit::ErrorException& error) {
            EXPECT_EQ(error.GetSqlState(), "22012");
            EXPECT_EQ(error.GetNativeErrorCode(), NativeCodeOf("22012"));
            EXPECT_NE(error.GetMessageKeyOrText().GetAsUTF8().find("division by zero"), std::string::npos);
        }
        EXPECT_TRUE(m_statement->log.Has("Status: 10, AlwaysThrow: no"));
        // The log repeats the state, the native code and the text of the thrown error; the next
        // line writes "null" for a detail or hint the server didn't send.
        EXPECT_TRUE(m_statement->log.Has("ERROR: 22012 (err code " + std::to_string(NativeCodeOf("22012")) +
                                         "): division by zero"));
        EXPECT_TRUE(m_statement->log.Has("DETAIL: null HINT: null"));
    }
}

TEST_F(ExecutorServerTest, AnUnknownTableFailsWithTheServersStateOnEitherPath)
{
    for (bool prepared : {true, false}) {
        SCOPED_TRACE(prepared ? "prepared" : "simple");
        try {
            // Kept inside the try block because the prepared path fails here already, while the
            // simple one fails in Execute. State and native code have to be the same for both.
            auto executor = prepared ? Prepare("select * from no_such_table") : NewExecutor("select * from no_such_table");
            Sets sets(0, {{}});
            executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
            FAIL() << "an unknown table was read";
        } catch (const Kit::ErrorException& error) {
            EXPECT_EQ(error.GetSqlState(), "42P01");
            EXPECT_EQ(error.GetNativeErrorCode(), NativeCodeOf("42P01"));
        }
    }
}

TEST_F(ExecutorServerTest, ATextOfSeveralStatementsGivesChainedResults)
{
    Run("insert into items values (1, 'a'), (2, 'b')");
    auto executor = NewExecutor("select id from items; update items set name = 'c'; select name from items");
    // The same executor runs twice, so its chain of results must be rebuilt by every execution and
    // not grow by three more.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Sets sets(0, {{}});
        executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
        Kit::IResults* results = executor->GetResults();
        std::vector<Kit::DSIResultType> types;
        std::vector<Kit::IResult*> chain;
        // Next moves the position and the current result turns null past the end, which ends the
        // loop. The collected pointers are used afterwards, so the results stay alive when the
        // position moves on.
        for (Kit::IResult* result = results->GetCurrentResult(); result != nullptr;
             results->Next(), result = results->GetCurrentResult()) {
            types.push_back(result->GetResultType());
            chain.push_back(result);
        }
        EXPECT_EQ(types, (std::vector<Kit::DSIResultType>{Kit::DSI_RESULT_SET, Kit::DSI_ROW_COUNT,
                                                          Kit::DSI_RESULT_SET}));
        ASSERT_EQ(chain.size(), 3u);
        // Besides the position in the results, each result is linked to its successor, and the
        // last link is null.
        EXPECT_EQ(dynamic_cast<Kestova::KNextResultHolder*>(chain[0])->m_nextResult, chain[1]);
        EXPECT_EQ(dynamic_cast<Kestova::KNextResultHolder*>(chain[1])->m_nextResult, chain[2]);
        EXPECT_EQ(dynamic_cast<Kestova::KNextResultHolder*>(chain[2])->m_nextResult, nullptr);
        // The rows are all here, so every later result is filled already.
        EXPECT_EQ(chain[1]->GetRowCount(), 2u);
        int rows = 0;
        while (chain[2]->Move(Kit::DSI_DIRECTION_NEXT, 0)) {
            ++rows;
        }
        EXPECT_EQ(rows, 2);
        // Closes both row results, so that the second run doesn't find the connection held by open
        // rows.
        chain[0]->CloseCursor();
        chain[2]->CloseCursor();
    }
}

// A later statement of a text fails: with a first result that comes whole the execution reports
// it; with one that comes in parts its rows read to their end, and the move onto the failed
// statement's result reports the server's SQLSTATE and text.
TEST_F(ExecutorServerTest, ALaterStatementsFailureIsReportedWhereItsResultIsReached)
{
    Run("insert into items values (1, 'a')");
    // With a small buffer 10 rows still come whole, while 50000 come in parts. That difference
    // decides where the later failure shows.
    Wire().SetResultBufferSize(1);
    const struct {
        int rows;
        const char* failsAt;
    } cases[] = {{10, "execution"}, {50000, "move to the next result"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // Id 1 is taken, so the second statement fails; the third is there to show that nothing
        // goes on behind the failure.
        auto executor = NewExecutor("select i from generate_series(1, " + std::to_string(c.rows) +
                                    ") i; insert into items values (1, 'again'); select 42");
        // Names the phase in progress. After the catch it tells which call threw, and "none" would
        // mean that none did.
        std::string step = "execution";
        try {
            Sets sets(0, {{}});
            executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
            Kit::IResults* results = executor->GetResults();
            step = "rows";
            int rows = 0;
            while (results->GetCurrentResult()->Move(Kit::DSI_DIRECTION_NEXT, 0)) {
                ++rows;
            }
            EXPECT_EQ(rows, c.rows);
            step = "move to the next result";
            results->Next();
            step = "none";
        } catch (const Kit::ErrorException& error) {
            EXPECT_EQ(error.GetSqlState(), "23505");
            EXPECT_NE(std::string(error.what()).find("duplicate key"), std::string::npos) << error.what();
        }
        EXPECT_EQ(step, c.failsAt);
    }
    // Neither round added or changed a row: the insert failed in both.
    EXPECT_EQ(Column("select name from items"), (std::vector<std::string>{"a"}));
}

// The first statement of a text fails in a later part of its rows: the server runs nothing of
// the text after it, so its results are the last, and nothing of the later statements is done.
TEST_F(ExecutorServerTest, AFailureInALaterPartOfTheRowsEndsTheResults)
{
    Wire().SetResultBufferSize(1);
    // The divisor is zero at i = 30000, far enough into 50000 rows for earlier parts to have been
    // delivered.
    auto executor = NewExecutor("select 1 / (i - 30000) from generate_series(1, 50000) i; "
                                "insert into items values (5, 'never'); select 42");
    Sets sets(0, {{}});
    executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
    Kit::IResults* results = executor->GetResults();
    int rows = 0;
    try {
        // Execute has already succeeded by this point, so the server's error has to come out of
        // the Move that needs the failing part.
        while (results->GetCurrentResult()->Move(Kit::DSI_DIRECTION_NEXT, 0)) {
            ++rows;
        }
        ADD_FAILURE() << "every row read";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "22012");
    }
    // How many rows arrive before the failure depends on where the parts are cut, so an exact
    // number can't be expected.
    EXPECT_GT(rows, 0);
    results->GetCurrentResult()->CloseCursor();
    // Asked twice, because staying at the end matters as well: a second Next must not bring up a
    // result either.
    for (int move = 0; move < 2; ++move) {
        EXPECT_FALSE(results->Next());
        EXPECT_EQ(results->GetCurrentResult(), nullptr);
    }
    // The insert follows the failing select in the text, so a row with id 5 would mean that the
    // server went on.
    EXPECT_EQ(Column("select count(*) from items"), (std::vector<std::string>{"0"}));
}

TEST_F(ExecutorServerTest, CopyLocalLoadsAClientFileOnTheSimplePath)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/kestova-copy-local.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/items.csv";
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before the COPY opens it.
    std::ofstream(file) << "1,one\n2,two\n3,three\n";

    auto executor = NewExecutor("COPY items FROM LOCAL '" + file + "'");
    Sets sets(0, {{}});
    executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
    // The text was not prepared, so its kind becomes known during the execution.
    EXPECT_EQ(executor->GetQueryKind(), Kestova::QUERY_KIND_COPY_LOCAL);
    EXPECT_EQ(RowCount(*executor), 3u);
    EXPECT_EQ(Column("select name from items order by id"), (std::vector<std::string>{"one", "two", "three"}));
    // The load registers itself in the settings and opens a copy channel; both must be gone
    // afterwards for the connection to take ordinary statements again, as the query just above
    // did.
    EXPECT_EQ(Settings().m_streamingExecutor, nullptr);
    EXPECT_EQ(Wire().GetCopyChannel(), nullptr);
    // The file goes first, because rmdir removes an empty directory only.
    std::remove(file.c_str());
    rmdir(folder);
}

TEST_F(ExecutorServerTest, TwoCopyLocalStatementsInOneTextAreRefused)
{
    // Neither file exists. The expected message speaks of the number of statements, so the refusal
    // has to come ahead of any complaint about a file.
    auto executor = NewExecutor("copy items from local '/nonexistent/a'; copy items from local '/nonexistent/b'");
    Sets sets(0, {{}});
    try {
        executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
        FAIL() << "two COPY LOCAL statements ran";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "HY000");
        EXPECT_EQ(error.GetMessageParams().at(0).GetAsUTF8(),
                  "Query having multiple statements with more than one COPY LOCAL statements is not supported. "
                  "HINT: Execute one COPY LOCAL statement in one query.");
    }
    EXPECT_EQ(executor->GetQueryKind(), Kestova::QUERY_KIND_COPY_LOCAL);
    EXPECT_EQ(Column("select count(*) from items"), (std::vector<std::string>{"0"}));
}

TEST_F(ExecutorServerTest, AStatementWhileRowsArePendingIsRefused)
{
    // The small buffer keeps most of the 100000 rows on the server side, so the connection stays
    // busy after Execute returns.
    Wire().SetResultBufferSize(1);
    auto reading = NewExecutor("select generate_series(1, 100000)");
    Sets sets(0, {{}});
    reading->Execute(&m_listener, &sets, nullptr, &m_statuses);
    // A row count would be known if all rows had arrived. Without pending rows the rest of the
    // test would prove nothing, so it stops here.
    ASSERT_FALSE(reading->GetResults()->GetCurrentResult()->HasRowCount()) << "the rows came whole";

    auto other = NewExecutor("select 1");
    Sets more(0, {{}});
    try {
        other->Execute(&m_listener, &more, nullptr, &m_statuses);
        FAIL() << "a second command ran while rows were pending";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "HY000");
        EXPECT_NE(error.GetMessageParams().at(0).GetAsUTF8().find(
                      "Multiple commands cannot be active on the same connection"),
                  std::string::npos);
    }
    // The refusal is thrown and isn't also reported as a warning.
    EXPECT_TRUE(m_listener.warnings.empty());

    // Closing the cursor gives up the pending rows and frees the connection, which the next query
    // confirms.
    reading->GetResults()->GetCurrentResult()->CloseCursor();
    EXPECT_EQ(Column("select 1"), (std::vector<std::string>{"1"}));
}

TEST_F(ExecutorServerTest, ServerNoticesBecomeWarnings)
{
    auto executor = NewExecutor("do $$ begin raise notice 'first'; raise notice 'second'; end $$");
    Sets sets(0, {{}});
    executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
    // Two notices of one statement make two warnings, in the order they were raised, with 01000,
    // the state of a general warning.
    ASSERT_EQ(m_listener.warnings.size(), 2u);
    EXPECT_EQ(m_listener.warnings[0].sqlState, "01000");
    EXPECT_NE(m_listener.warnings[0].text.find("first"), std::string::npos);
    EXPECT_NE(m_listener.warnings[1].text.find("second"), std::string::npos);
}

TEST_F(ExecutorServerTest, CancelFromAnotherThreadEndsTheRunningStatement)
{
    auto executor = Prepare("select pg_sleep(20)");
    Sets sets(0, {{}});
    // The lambda refers to the executor and the sets. A future from std::async waits in its
    // destructor and is declared after them, so even an early return from the test doesn't pull
    // them away from the running thread.
    std::future<std::string> running = std::async(std::launch::async, [&] {
        try {
            executor->Execute(&m_listener, &sets, nullptr, &m_statuses);
            return std::string("finished");
        } catch (const Kit::ErrorException& error) {
            return error.GetSqlState();
        }
    });
    // The statement must have reached the server before a cancel can stop it: keep asking until
    // it ends, for at most ten seconds.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (running.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) {
            break;
        }
        // Called on this thread while the other is still inside Execute. An early call may find
        // nothing to stop, hence the repetition.
        executor->CancelExecute();
    }
    // The 25 seconds exceed the 20 of the sleep, so if no cancel took effect the statement ends by
    // itself and the check below sees "finished" instead of 57014.
    ASSERT_EQ(running.wait_for(std::chrono::seconds(25)), std::future_status::ready);
    EXPECT_EQ(running.get(), "57014");
    // Ends the cancelled state before the connection is used again.
    executor->ClearCancel();
    EXPECT_EQ(Column("select 1"), (std::vector<std::string>{"1"}));
}

TEST_F(ExecutorServerTest, DestroyingTheExecutorClosesItsPlan)
{
    // A fixed name in place of one from the counter, as the test has to use the same name twice.
    const std::string plan = "_PLANtest_closed";
    {
        // The inner block exists for its end: the executor is destroyed there, and with it the
        // plan on the server.
        auto executor = NewExecutor("select 1");
        executor->SetPlanName(plan);
        KPGDescribeResult description = Wire().Prepare(plan, "select 1");
        executor->InitializePreparedExecutor(description);
    }
    // The server refuses a second statement of the same name while the first exists.
    EXPECT_NO_THROW(Wire().Prepare(plan, "select 2"));
}

// A direct execution prepared, described and run in one exchange shows what the three exchanges
// (prepare, describe, execute) showed: the same results, and errors with the same SQLSTATE, code and
// text, wherever they arise; a statement the server cannot prepare still runs unprepared.
TEST_F(ExecutorServerTest, ADirectExecutionInOneExchangeEndsAsInThree)
{
    // Ids 1 to 5 without 3: four rows for the first case, a taken key 1 for the duplicate and an
    // id 4 for the division by zero.
    Run("insert into items values (1, 'a'), (2, 'b'), (4, 'd'), (5, 'e')");
    const auto inThree = [this](const std::string& sql) {
        try {
            return Prepare(sql);
        } catch (const Kit::ErrorException& error) {
            // Some failures to prepare mean merely that the text has to run unprepared, and then a
            // fresh executor without a plan takes over. Other errors are passed on as the outcome.
            if (!KQueryExecutor::CannotBePrepared(error)) {
                throw;
            }
            return NewExecutor(sql);
        }
    };
    // Both paths run every case on the same table, so a case must end alike the second time. The
    // insert therefore computes its id: max(id) + 1 gives 6 on the first run and 7 on the second,
    // with count 1 each time.
    const struct {
        const char* sql;
        const char* ends;  // the start of the outcome
    } cases[] = {
        {"select name from items order by id", "rows + + + +"},
        {"insert into items select max(id) + 1, 'n' from items", "count 1"},
        {"selec 1", " error 42601"},
        {"select nosuch from items", " error 42703"},
        {"insert into items values (1, 'taken')", " error 23505"},
        {"select 10 / (id - 4) from items order by id", " error 22012"},
        {"insert into items values (500, 'x') returning nosuch", " error 42703"},
        {"COPY items FROM LOCAL '/nonexistent/a'", " error "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const std::string three = Outcome([&] { return inThree(c.sql); });
        const std::string one = Outcome([&] { return PrepareDirect(c.sql); });
        // Equality alone would also hold if both paths failed in the same wrong way, so the start
        // of the outcome is compared with a fixed text too.
        EXPECT_EQ(one, three);
        EXPECT_EQ(one.compare(0, std::strlen(c.ends), c.ends), 0) << one;
    }
    // The failed prepare ran nothing, though the execution was sent with it.
    EXPECT_EQ(Column("select count(*) from items where id = 500"), std::vector<std::string>{"0"});
}

// The server's message log shows what the client sent: the whole direct execution goes before a
// single Sync, so it costs one round trip.
TEST_F(ExecutorServerTest, ADirectExecutionSendsEverythingBeforeOneSync)
{
    const std::string log = Env("KESTOVA_TEST_MESSAGE_LOG");
    if (log.empty()) {
        GTEST_SKIP() << "the test server keeps no message log";
    }
    // The process id makes the text differ from those of other runs whose messages may be in the
    // same log.
    const std::string text = "select " + std::to_string(getpid()) + " as one_exchange";
    auto executor = PrepareDirect(text);
    Sets sets(0, {{}});
    executor->Execute(&m_listener, &sets, nullptr, &m_statuses);

    std::ifstream in(log);
    std::string session;
    std::vector<std::string> sent;
    // Fields are separated by tabs: the session, the message name, then details such as query=.
    for (std::string line; std::getline(in, line);) {
        const std::string id = line.substr(0, line.find('\t'));
        const size_t nameStart = id.size() + 1;
        const std::string name = line.substr(nameStart, line.find('\t', nameStart) - nameStart);
        // The first Parse of this text identifies the session. The tabs on both sides make the
        // whole query field match, not merely a part of a longer one.
        if (session.empty() && name == "Parse" && line.find("\tquery=" + text + "\t") != std::string::npos) {
            session = id;
        }
        // Keeps six messages of that session beginning with the Parse. What it sends later, such
        // as the closing of the plan, is left out.
        if (!session.empty() && id == session && sent.size() < 6) {
            sent.push_back(name);
        }
    }
    // The single Sync stands last; one after each step would show up earlier in this list, and
    // each would mean another wait for the server.
    EXPECT_EQ(sent, (std::vector<std::string>{"Parse", "Describe", "Bind", "Describe", "Execute", "Sync"}));
}

} // namespace
