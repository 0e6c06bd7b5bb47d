/*
 * Tests the connection class from failed connects and cancels to notices, partial results and
 * prepared statements. The first two tests need no server; those on the fixture are skipped unless
 * the environment names a port and a password. Open only stores the login data, and each test
 * calls Connect itself, since the outcome differs: an unreachable server gives false, while a
 * refused login throws. Log lines and warnings are caught by two recording classes that the tests
 * read afterwards.
 */
#include "ErrorException.h"
#include "ILogger.h"
#include "IWarningListener.h"
#include "KPGConnection.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Kestova::KPGConnection;
using Kestova::KPGResult;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Keeps formatted log lines in order, so a test can look at the last one. Entrance and
// error-object calls are ignored, so lines holds nothing but what came through LogLine.
class RecordingLog : public Kit::ILogger {
public:
    explicit RecordingLog(Kit::LogLevel level) : m_level(level) {}
    Kit::LogLevel GetLogLevel() const override { return m_level; }
    void SetLogLevel(Kit::LogLevel level) override { m_level = level; }
    void LogLine(Kit::LogLevel level, const char*, const char*, const char*, const char* format, va_list args) override
    {
        // Levels above the set one are dropped: at LOG_WARNING, a line passes if its level is not
        // greater than LOG_WARNING.
        if (level > m_level) {
            return;
        }
        char line[1024];
        // vsnprintf cuts a longer message to 1023 characters and always ends it with a null.
        std::vsnprintf(line, sizeof line, format, args);
        lines.push_back(line);
    }
    void LogFunctionEntrance(const char*, const char*, const char*) override {}
    void LogError(const char*, const char*, const char*, const Kit::ErrorException&) override {}

    std::vector<std::string> lines;

private:
    Kit::LogLevel m_level;
};

// Records warnings posted with a DiagState, the one route the connection is expected to take for
// notices. A call to one of the other three overloads fails the test.
class RecordingListener : public Kit::IWarningListener {
public:
    struct Warning {
        std::string sqlState;
        int32_t nativeCode;
        std::string text;
    };
    void PostWarning(const Kit::ErrorException& warning, Kit::DiagState state) override
    {
        warnings.push_back({Kit::GetSqlStateText(state), warning.GetNativeErrorCode(),
                            warning.GetMessageKeyOrText().GetAsUTF8()});
    }
    void PostWarning(const Kit::ErrorException&, const Kit::SQLState&) override { ADD_FAILURE(); }
    void PostPreformattedWarning(Kit::DiagState, int32_t, const Kit::WString&, int64_t, int32_t) override
    {
        ADD_FAILURE();
    }
    void PostPreformattedWarning(const Kit::SQLState&, int32_t, const Kit::WString&, int64_t, int32_t) override
    {
        ADD_FAILURE();
    }

    std::vector<Warning> warnings;
};

TEST(PGConnectionTest, CancelWithoutAConnectionFails)
{
    KPGConnection connection;
    try {
        // Connect was never called, so there is no cancel object. The text checked below is
        // libpq's own message for that case, passed on as the first parameter of the KCancelError
        // message.
        connection.Cancel();
        FAIL() << "cancel without a connection succeeded";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "HY018");
        EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8(), "KCancelError");
        EXPECT_EQ(error.GetMessageParams().at(0).GetAsUTF8(), "PQcancel() -- no cancel object supplied");
    }
    EXPECT_EQ(connection.GetStatus(), CONN_PHASE_BAD);
}

TEST(PGConnectionTest, UnreachableServerReturnsFalseAndSaysWhere)
{
    // A port that was just free: nothing listens there.
    KPGConnection connection;
    RecordingLog log(Kit::LOG_WARNING);
    connection.SetLog(&log);
    // Loopback port 1 is fixed, so the test relies on no service accepting connections there.
    connection.Setup("127.0.0.1", "1", "kestova", "nobody", "");
    connection.SetSSLMode("disable");
    // An unreachable server is reported by the return value and the error text, not by an
    // exception, unlike a rejected login.
    EXPECT_FALSE(connection.Connect());
    EXPECT_EQ(connection.GetStatus(), CONN_PHASE_BAD);
    EXPECT_FALSE(connection.GetErrorText().IsEmpty());
    ASSERT_FALSE(log.lines.empty());
    // The hint has to be the last line logged, so anything logged after it at warning level or
    // below would break this check.
    EXPECT_EQ(log.lines.back(), "Check server/network/firewall settings");
}

// Against the test server that scripts/testserver-up starts; skipped without it.
class PGConnectionServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The password is required as well as the port, because some tests log in as md5_user.
        if (Env("KESTOVA_TEST_PORT").empty() || Env("KESTOVA_TEST_PASSWORD").empty()) {
            GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
        }
    }

    // The default port is read from the environment at each call. SSL is turned off after Setup
    // and before the caller connects.
    void Open(KPGConnection& connection, const std::string& user, const std::string& password,
              const std::string& port = Env("KESTOVA_TEST_PORT"))
    {
        connection.Setup(Env("KESTOVA_TEST_HOST"), port, "kestova", user, password);
        connection.SetSSLMode("disable");
    }
};

TEST_F(PGConnectionServerTest, ConnectsAndRunsAStatement)
{
    KPGConnection connection;
    Open(connection, "md5_user", Env("KESTOVA_TEST_PASSWORD"));
    ASSERT_TRUE(connection.Connect()) << connection.GetErrorMessage();
    EXPECT_EQ(connection.GetStatus(), CONN_PHASE_OK);
    // The server reports this parameter while the session starts, so a value shows that the
    // start-up was completed.
    EXPECT_NE(connection.GetParameterStatus("server_version"), nullptr);
    KPGResult result = connection.Execute("select 41 + 1");
    ASSERT_EQ(result.GetResultStatus(), PGRES_TUPLES_OK) << connection.GetErrorMessage();
    // Cells come back as C strings, so the text is compared and not the pointer.
    EXPECT_STREQ(result.GetCellValue(0, 0), "42");
}

TEST_F(PGConnectionServerTest, RejectedLoginIsAnAuthorisationError)
{
    KPGConnection connection;
    RecordingLog log(Kit::LOG_WARNING);
    connection.SetLog(&log);
    Open(connection, "md5_user", "not the password");
    try {
        // Should throw; if it returns, whether true or false, the FAIL below ends the test.
        connection.Connect();
        FAIL() << "login with a wrong password succeeded";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "28000");
        // No message key means that the text is the message itself and not a key to look up.
        EXPECT_FALSE(error.HasMessageKey());
        EXPECT_FALSE(error.GetMessageKeyOrText().IsEmpty());
    }
    EXPECT_EQ(connection.GetStatus(), CONN_PHASE_BAD);
    ASSERT_FALSE(log.lines.empty());
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // error code after it open.
    EXPECT_EQ(log.lines.back().rfind("Connection failed, error state is: 28000, error code: ", 0), 0u)
        << log.lines.back();
}

TEST_F(PGConnectionServerTest, NoticesArePostedAsWarnings)
{
    KPGConnection connection;
    Open(connection, "trust_user", "");
    ASSERT_TRUE(connection.Connect()) << connection.GetErrorMessage();
    // The three notices arrive while the statement runs and stay with the connection until they
    // are posted.
    KPGResult result = connection.Execute(
        "do $$ begin raise notice 'first'; raise notice 'second'; raise notice 'third'; end $$");
    ASSERT_EQ(result.GetResultStatus(), PGRES_COMMAND_OK) << connection.GetErrorMessage();
    RecordingListener listener;
    // The return value is the number of notices posted in this call.
    EXPECT_EQ(connection.PostAndClearNotices(&listener), 3);
    ASSERT_EQ(listener.warnings.size(), 3u);
    const char* expected[] = {"first", "second", "third"};
    for (size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(listener.warnings[index].sqlState, "01000");
        // Looks for the words anywhere in the text, so text around them is allowed; the index also
        // checks that the order was kept.
        EXPECT_NE(listener.warnings[index].text.find(expected[index]), std::string::npos)
            << listener.warnings[index].text;
    }
    // A second call finds nothing, which shows that the first one emptied the list.
    EXPECT_EQ(connection.PostAndClearNotices(&listener), 0);
}

TEST_F(PGConnectionServerTest, AFloodOfNoticesKeepsTheFirstThousand)
{
    KPGConnection connection;
    Open(connection, "trust_user", "");
    ASSERT_TRUE(connection.Connect()) << connection.GetErrorMessage();
    KPGResult result = connection.Execute(
        "do $$ begin for i in 1..5000 loop raise notice 'notice %', i; end loop; end $$");
    ASSERT_EQ(result.GetResultStatus(), PGRES_COMMAND_OK) << connection.GetErrorMessage();
    RecordingListener listener;
    // Of 5000 notices the first 1000 are kept and later ones dropped: the last one posted is
    // number 1000, not 5000.
    EXPECT_EQ(connection.PostAndClearNotices(&listener), 1000);
    EXPECT_NE(listener.warnings.back().text.find("notice 1000"), std::string::npos) << listener.warnings.back().text;
}

TEST_F(PGConnectionServerTest, PartialResultContinuesToTheLastRow)
{
    KPGConnection connection;
    Open(connection, "trust_user", "");
    ASSERT_TRUE(connection.Connect()) << connection.GetErrorMessage();
    // The smallest non-zero size, set before the statement runs, so that 2000 rows of over 200
    // characters cannot come in one part.
    connection.SetResultBufferSize(1);
    constexpr int ROWS = 2000;
    KPGResult result = connection.ExecuteLargeAfterParse(
        "select n, repeat('x', 200) from generate_series(1, " + std::to_string(ROWS) + ") as n");
    ASSERT_EQ(result.GetResultStatus(), PGRES_PARTIAL_RESULT) << connection.GetErrorMessage();

    int rows = 0;
    // Starts at 1 because the first part is already in result.
    int parts = 1;
    std::string last;
    for (;;) {
        const int inPart = result.GetNumberOfTuples();
        ASSERT_GT(inPart, 0);
        // n counts from 1, so the first row of each part must be one more than the rows seen so
        // far. After a part of 10 rows the next must start at 11; a lost or repeated row shows
        // here.
        EXPECT_EQ(std::atoi(result.GetCellValue(0, 0)), rows + 1);
        rows += inPart;
        // Copied into a string before FetchMore moves the result on to the next part.
        last = result.GetCellValue(inPart - 1, 0);
        // Checked after counting, because the final part carries rows too.
        if (result.GetResultStatus() == PGRES_FINAL_RESULT) {
            break;
        }
        ASSERT_EQ(result.GetResultStatus(), PGRES_PARTIAL_RESULT);
        // Each part has at least one row, so 2000 rows need at most 2000 parts. This ends the loop
        // if the final status never comes.
        ASSERT_LT(parts, ROWS) << "parts without end";
        result.FetchMore();
        ++parts;
    }
    EXPECT_EQ(rows, ROWS);
    EXPECT_EQ(last, std::to_string(ROWS));
    EXPECT_GT(parts, 1);
}

TEST_F(PGConnectionServerTest, PrepareOfABadStatementCarriesTheServersState)
{
    KPGConnection connection;
    Open(connection, "trust_user", "");
    ASSERT_TRUE(connection.Connect()) << connection.GetErrorMessage();
    try {
        connection.Prepare("plan_1", "select * from no_such_table_here");
        FAIL() << "prepare of a missing table succeeded";
    } catch (const Kit::ErrorException& error) {
        // The SQLSTATE for an undefined table reaches the caller unchanged, instead of a general
        // driver state.
        EXPECT_EQ(error.GetSqlState(), "42P01");
        EXPECT_FALSE(error.HasMessageKey());
    }
    // The same connection must still prepare statements after the failure. The ? marker is counted
    // as one parameter, and the select list gives one field.
    Kestova::KPGDescribeResult description = connection.Prepare("plan_2", "select 1 as one where 1 = ?");
    EXPECT_EQ(description.GetNumberOfParameters(), 1);
    EXPECT_EQ(description.GetNumberOfFields(), 1);
    EXPECT_STREQ(description.GetFieldName(0), "one");
}

} // namespace
