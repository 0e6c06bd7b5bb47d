/*
 * Drives real connections and compares what the driver reports with what the server logged. A test
 * takes its settings from BaseSettings, which stamps a fresh label on them, connects, and then
 * finds its own session in the message log by that label. The fixture remembers only the latest
 * label, so log checks must come before the next BaseSettings call. Failures are judged by the SQL
 * state, message key and parameters of the thrown error, and the driver's own log is read from the
 * fixture's folder.
 */
#include "ConnectionTestSupport.h"

#include "DSIConnPropertyKey.h"
#include "DSIStatement.h"
#include "ITransactionStateListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>

// Connects to the test server that scripts/testserver-up starts (skipped without it) and reads what
// the server received from its message log.
namespace {

using ConnectionTest::LogFolder;
using ConnectionTest::RecordingListener;
using ConnectionTest::Settings;
using ConnectionTest::TestEnvironment;
using Kestova::KConnection;

// An unset variable and an empty one look the same to callers.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A loopback port nothing listens on: bound, then closed again.
std::string ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the system to pick a free one; the structure still holds 0 until
    // getsockname fills in the choice.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(fd);
    // The port is stored in network byte order, so it is converted before it is printed.
    return std::to_string(ntohs(address.sin_port));
}

// Splits one message-log line into its tab-separated fields.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    // Empty fields between tabs are kept, but a tab at the end adds none: "a\t\tb" gives three
    // fields, "a\t" gives one, and an empty line gives none.
    while (std::getline(in, field, '\t')) {
        fields.push_back(field);
    }
    return fields;
}

// Just enough of a statement to attach a result to a connection. It has no data engine, so nothing
// can be prepared or run through it.
class TestStatement : public Kit::DSIStatement {
public:
    explicit TestStatement(Kit::IConnection* connection) : Kit::DSIStatement(connection, true) {}
    Kit::IDataEngine* CreateDataEngine() override { return nullptr; }
};

// Keeps the flag of each reported commit in order. No case in these tests ends in a rollback, so a
// reported one fails the test.
class RecordingTransactionListener : public Kit::ITransactionStateListener {
public:
    void NotifyBeginTransaction() override {}
    void NotifyCommit(bool ownEnd) override { commits.push_back(ownEnd); }
    void NotifyRollback(bool) override { ADD_FAILURE() << "rollback reported"; }

    std::vector<bool> commits;
};

class ConnectionServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the bodies can rely on
        // m_connection being set. The TLS variables are not part of this check.
        if (Env("KESTOVA_TEST_PORT").empty() || Env("KESTOVA_TEST_MESSAGE_LOG").empty()) {
            GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
        }
        m_connection = NewConnection();
    }

    // Connections made here share m_warnings, so a test that uses several must clear the list
    // between them. The connection is returned unconnected, which lets a test set properties
    // first.
    std::unique_ptr<KConnection> NewConnection()
    {
        std::unique_ptr<KConnection> connection(static_cast<KConnection*>(m_environment.CreateConnection()));
        connection->RegisterWarningListener(&m_warnings);
        return connection;
    }

    // Settings that reach the main test server; the label marks this test's sessions in its log.
    Kit::DSIConnSettingRequestMap BaseSettings(const std::string& user = "md5_user")
    {
        // The process id keeps test runs that share one log apart, and the counter does the same
        // for calls within a run: the third call in process 812 gives "conn-test-812-3".
        static std::atomic<int> counter{0};
        m_label = "conn-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        return Settings({{"Database", "kestova"},
                         {"Server", Env("KESTOVA_TEST_HOST")},
                         {"Port", Env("KESTOVA_TEST_PORT")},
                         {"UID", user},
                         {"PWD", Env("KESTOVA_TEST_PASSWORD")},
                         {"SSLMode", "disable"},
                         {"Label", m_label}});
    }

    // As the kit does: check the settings, then connect.
    void Connect(KConnection& connection, const Kit::DSIConnSettingRequestMap& settings)
    {
        // The response is not examined; tests judge the settings by what the two calls below
        // throw.
        Kit::DSIConnSettingResponseMap missing;
        connection.UpdateConnectionSettings(settings, missing);
        connection.Connect(settings);
    }

    std::vector<std::vector<std::string>> LogLines() const
    {
        // The file is read from the start on each call, so lines the server has added since the
        // last call are seen. A log that cannot be opened gives an empty list.
        std::ifstream in(Env("KESTOVA_TEST_MESSAGE_LOG"));
        std::vector<std::vector<std::string>> lines;
        std::string line;
        while (std::getline(in, line)) {
            lines.push_back(Fields(line));
        }
        return lines;
    }

    // The sessions the server opened for the current label, in order.
    std::vector<std::string> Sessions() const
    {
        std::vector<std::string> sessions;
        for (const auto& fields : LogLines()) {
            // The first field identifies the session and the second names the message. The label
            // is compared as a whole field, so a label ending in "-1" does not pick up one ending
            // in "-12". A login that is rejected later still counts, because its startup was
            // logged.
            if (fields.size() > 1 && fields[1] == "Startup") {
                for (const std::string& field : fields) {
                    if (field == "client_label=" + m_label) {
                        sessions.push_back(fields[0]);
                    }
                }
            }
        }
        return sessions;
    }

    // The messages of the label's one session: simple queries as their text, others by name.
    std::vector<std::string> Received() const
    {
        const std::vector<std::string> sessions = Sessions();
        // Not fatal, so the loop below has to cope with a wrong count: without a session it skips
        // every line instead of calling front() on an empty list, and with several it follows the
        // first.
        EXPECT_EQ(sessions.size(), 1u);
        std::vector<std::string> received;
        for (const auto& fields : LogLines()) {
            if (sessions.empty() || fields.size() < 2 || fields[0] != sessions.front()) {
                continue;
            }
            if (fields[1] == "Query" && fields.size() > 2) {
                // The prefix is cut off by its length: "query=select 1" becomes "select 1".
                // Messages other than queries and the goodbye are left out.
                received.push_back(fields[2].substr(std::string("query=").size()));
            } else if (fields[1] == "Terminate") {
                received.push_back("Terminate");
            }
        }
        return received;
    }

    // The server logs the goodbye when it reads it, a moment after the client sent it.
    bool SessionEnded() const
    {
        // Polls up to 100 times, 50 ms apart, so it gives up after roughly five seconds. The log
        // is read again on each round.
        for (int i = 0; i < 100; ++i) {
            const std::vector<std::string> received = Received();
            if (!received.empty() && received.back() == "Terminate") {
                return true;
            }
            usleep(50 * 1000);
        }
        return false;
    }

    // Dropping the goodbye makes the list the same whether it is taken before or after the
    // disconnect.
    std::vector<std::string> ReceivedQueries() const
    {
        std::vector<std::string> queries = Received();
        queries.erase(std::remove(queries.begin(), queries.end(), "Terminate"), queries.end());
        return queries;
    }

    // Runs the text directly on the underlying connection and returns the first cell. The result
    // must be a row set, which is why callers add "; select 1" to statements that return no rows.
    // The text also shows up in the server's log, so take ReceivedQueries first when comparing it
    // with an exact list.
    std::string Scalar(const std::string& sql)
    {
        const Kestova::KPGResult result = m_connection->GetSettings().m_pgConnection.Execute(sql);
        EXPECT_EQ(result.GetResultStatus(), PGRES_TUPLES_OK) << sql;
        return result.GetCellValue(0, 0);
    }

    // For keys that hold an unsigned 32-bit value; text keys go through TextProperty.
    uint32_t Property(int32_t key) { return m_connection->GetProperty(key)->GetUInt32Value(); }
    std::string TextProperty(int32_t key) { return m_connection->GetProperty(key)->GetWStringValue().GetAsUTF8(); }

    // Before the connect the value waits and is sent afterwards; on an open connection its
    // statement goes out at once.
    void SetProperty(int32_t key, uint32_t value)
    {
        m_connection->SetProperty(key, Kit::AttributeData::MakeNewUInt32AttributeData(value));
    }

    // The order of these members matters. The folder must exist before the environment and the
    // connection are created, and since destruction runs backwards, the connection goes before the
    // listener it points to.
    LogFolder m_logs;
    TestEnvironment m_environment;
    RecordingListener m_warnings;
    std::unique_ptr<KConnection> m_connection;
    // Replaced by each BaseSettings call; Sessions, Received and SessionEnded look for this label
    // alone.
    std::string m_label;
};

TEST_F(ConnectionServerTest, ConnectSendsTheSessionStatementsInOrderAndRecordsTheServer)
{
    auto settings = BaseSettings();
    settings[Kit::WString("TransactionIsolation")] = Kit::Variant("SERIALIZABLE");
    settings[Kit::WString("Readonly")] = Kit::Variant("1");
    settings[Kit::WString("Locale")] = Kit::Variant("en_US");
    // The text is trimmed and URL-decoded, with "+" as a space and "%3B" as a semicolon, and then
    // sent as one query holding two statements.
    settings[Kit::WString("ConnSettings")] = Kit::Variant(" set+search_path+to+public%3Bselect+1 ");
    // An unknown key does not stop the connect; it draws the single 01S00 warning checked below.
    settings[Kit::WString("Foo")] = Kit::Variant("bar");
    // Made before connecting: they wait, then follow the connect's own statements in key order.
    SetProperty(Kit::DSI_CONN_AUTOCOMMIT, 0);
    SetProperty(Kit::DSI_CONN_ACCESS_MODE, 1);

    Connect(*m_connection, settings);

    // The connect's own statements run up to the isolation level. The last two are the waiting
    // properties: access mode comes before autocommit although it was set second. Readonly=1 does
    // not change the connect's own "read write"; it is seen in the data source property below.
    const std::vector<std::string> expected = {
        "SET LOCALE TO E'en_US'",
        "set search_path to public;select 1",
        "set session autocommit to on",
        "set session characteristics as transaction read write",
        "set session characteristics as transaction isolation level serializable",
        "set session characteristics as transaction read only",
        "set session autocommit to off",
    };
    EXPECT_EQ(ReceivedQueries(), expected);
    EXPECT_EQ(TextProperty(Kit::DSI_DATA_SOURCE_READ_ONLY), "Y");
    EXPECT_EQ(TextProperty(Kit::DSI_SERVER_NAME), Env("KESTOVA_TEST_HOST"));
    EXPECT_EQ(TextProperty(Kit::DSI_USER_NAME), "md5_user");
    EXPECT_EQ(TextProperty(Kit::DSI_DBMS_VER), "12.00.0000");
    // A connection that has not connected yet answers "Y" here.
    EXPECT_EQ(TextProperty(Kit::DSI_CATALOG_NAME_SUPPORT), "N");
    // without catalogs the database still has its name (SQL_DATABASE_NAME)
    EXPECT_EQ(TextProperty(Kit::DSI_CONN_CURRENT_CATALOG), "kestova");
    EXPECT_EQ(Property(Kit::DSI_CONN_AUTOCOMMIT), 0u);
    EXPECT_EQ(Property(Kit::DSI_CONN_ACCESS_MODE), 1u);
    EXPECT_EQ(Property(Kit::DSI_CONN_CONNECTION_DEAD), 0u);
    // The level is kept as its bit value: 1 is read uncommitted, 2 read committed, 4 repeatable
    // read and 8 serializable.
    EXPECT_EQ(m_connection->GetSettings().m_transactionIsolation, 8);
    // Must end the test on a wrong count, because the next line reads element 0.
    ASSERT_EQ(m_warnings.warnings.size(), 1u);
    EXPECT_EQ(m_warnings.warnings[0].sqlState, "01S00");
    EXPECT_EQ(Scalar("show transaction_isolation"), "serializable");

    m_connection->Disconnect();
    EXPECT_TRUE(SessionEnded());
    EXPECT_EQ(Property(Kit::DSI_CONN_CONNECTION_DEAD), 1u);
}

TEST_F(ConnectionServerTest, WaitingPropertiesOverrideTheSettingsAndOnlyTheLastValueIsSent)
{
    auto settings = BaseSettings();
    settings[Kit::WString("TransactionIsolation")] = Kit::Variant("serializable");
    settings[Kit::WString("ThreePartNaming")] = Kit::Variant("1");
    // An empty locale sends no SET LOCALE, so the expected list has none.
    settings[Kit::WString("Locale")] = Kit::Variant("");
    // SetUp has already created the connection, so the check of m_disableCopyLocal below also
    // shows that this key is not read at creation.
    m_logs.SetLogLevel(Kit::LOG_OFF, "DisableCopyLocal=True\n");
    SetProperty(Kit::DSI_CONN_TXN_ISOLATION, 2);
    SetProperty(Kit::DSI_CONN_AUTOCOMMIT, 0);
    // Replaces the waiting 0, so no "autocommit to off" may reach the server.
    SetProperty(Kit::DSI_CONN_AUTOCOMMIT, 1);

    Connect(*m_connection, settings);

    // The first two come from the connect itself and the last two from the waiting properties,
    // hence autocommit twice. The serializable setting sends nothing, because the waiting level 2
    // takes its place.
    const std::vector<std::string> expected = {
        "set session autocommit to on",
        "set session characteristics as transaction read write",
        "set session autocommit to on",
        "set session characteristics as transaction isolation level read committed",
    };
    EXPECT_EQ(ReceivedQueries(), expected);
    EXPECT_EQ(TextProperty(Kit::DSI_CONN_CURRENT_CATALOG), "kestova");
    EXPECT_EQ(m_connection->GetSettings().m_locale, "");
    EXPECT_TRUE(m_connection->GetSettings().m_disableCopyLocal);
    EXPECT_EQ(TextProperty(Kit::DSI_DATA_SOURCE_READ_ONLY), "N");
}

TEST_F(ConnectionServerTest, AttributeChangesWhileConnectedSendTheirStatements)
{
    Connect(*m_connection, BaseSettings());
    // The connect has sent statements of its own; this count marks where those of the cases begin.
    const size_t before = ReceivedQueries().size();

    struct Case {
        int32_t key;
        uint32_t value;
        const char* statement;  // null: nothing is sent
    };
    // Level 3 is not one of the single-bit levels: it is stored and can be read back, but sends
    // nothing. The login timeout behaves the same way.
    const Case cases[] = {
        {Kit::DSI_CONN_TXN_ISOLATION, 4, "set session characteristics as transaction isolation level repeatable read"},
        {Kit::DSI_CONN_TXN_ISOLATION, 1, "set session characteristics as transaction isolation level read uncommitted"},
        {Kit::DSI_CONN_TXN_ISOLATION, 3, nullptr},
        {Kit::DSI_CONN_ACCESS_MODE, 1, "set session characteristics as transaction read only"},
        {Kit::DSI_CONN_ACCESS_MODE, 0, "set session characteristics as transaction read write"},
        {Kit::DSI_CONN_AUTOCOMMIT, 0, "set session autocommit to off"},
        {Kit::DSI_CONN_AUTOCOMMIT, 1, "set session autocommit to on"},
        {Kit::DSI_CONN_LOGIN_TIMEOUT, 7, nullptr},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SetProperty(c.key, c.value);
        EXPECT_EQ(Property(c.key), c.value);
        if (c.statement) {
            expected.push_back(c.statement);
        }
    }
    // Taken before Scalar adds its own query to the log.
    const std::vector<std::string> queries = ReceivedQueries();
    EXPECT_EQ(std::vector<std::string>(queries.begin() + static_cast<long>(before), queries.end()), expected);
    // Level 1 was the last one sent, and the stored 3 must not have changed it on the server.
    EXPECT_EQ(Scalar("show transaction_isolation"), "read uncommitted");
}

TEST_F(ConnectionServerTest, ARejectedSessionStatementKeepsTheOldValue)
{
    Connect(*m_connection, BaseSettings());
    // An explicit transaction is needed: without one the failing select would end by itself and
    // leave the session usable.
    Scalar("begin; select 1");
    // The transaction is now failed: the server refuses every statement until it ends.
    EXPECT_EQ(m_connection->GetSettings().m_pgConnection.Execute("select 1/0").GetResultStatus(), PGRES_FATAL_ERROR);
    try {
        SetProperty(Kit::DSI_CONN_ACCESS_MODE, 1);
        FAIL() << "the server accepted a statement in a failed transaction";
    } catch (const Kit::ErrorException& error) {
        // The SQL state is the server's code for a failed transaction, while the message key is
        // the driver's own.
        EXPECT_EQ(error.GetSqlState(), "25P02");
        EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8(), "KPropertySetFailed");
    }
    // The new value may be stored only once the server has accepted its statement.
    EXPECT_EQ(Property(Kit::DSI_CONN_ACCESS_MODE), 0u);
}

TEST_F(ConnectionServerTest, CommitKeepsAndRollbackDropsTheTransactionsWork)
{
    Connect(*m_connection, BaseSettings());
    // Created while autocommit is still on; otherwise the first rollback would drop the table
    // along with the row.
    Scalar("create temporary table kept (n int); select 1");
    SetProperty(Kit::DSI_CONN_AUTOCOMMIT, 0);

    Scalar("insert into kept values (1); select 1");
    m_connection->Rollback();
    EXPECT_EQ(Scalar("select count(*) from kept"), "0");
    Scalar("insert into kept values (2); select 1");
    m_connection->Commit();
    // There is nothing left to undo, so the row committed just before must survive.
    m_connection->Rollback();
    EXPECT_EQ(Scalar("select count(*) from kept"), "1");
    EXPECT_FALSE(m_connection->IsInEndTransaction());

    const std::vector<std::string> queries = ReceivedQueries();
    EXPECT_EQ(std::count(queries.begin(), queries.end(), "COMMIT"), 1);
    // The rollback right after the commit is counted too: it is sent even though no work was open.
    EXPECT_EQ(std::count(queries.begin(), queries.end(), "ROLLBACK"), 2);
}

TEST_F(ConnectionServerTest, ANodeThatDoesNotAnswerMovesOnToTheNext)
{
    auto settings = BaseSettings();
    const std::string closed = ClosedPort();
    settings[Kit::WString("Port")] = Kit::Variant(closed);
    // The list holds the closed port again, an empty entry and then the real server, so the
    // connect must get past a refused node and a blank one.
    settings[Kit::WString("BackupServerNode")] =
        Kit::Variant("127.0.0.1:" + closed + ",," + Env("KESTOVA_TEST_HOST") + ":" + Env("KESTOVA_TEST_PORT"));

    Connect(*m_connection, settings);

    // The attempts on the closed port leave no startup in the log, so exactly one session remains.
    EXPECT_EQ(Sessions().size(), 1u);
    EXPECT_EQ(Scalar("select 42"), "42");
    EXPECT_EQ(TextProperty(Kit::DSI_SERVER_NAME), Env("KESTOVA_TEST_HOST"));
}

TEST_F(ConnectionServerTest, NoServerAnsweringFailsWithTheClientLibraryText)
{
    auto settings = BaseSettings();
    settings[Kit::WString("Port")] = Kit::Variant(ClosedPort());
    settings[Kit::WString("BackupServerNode")] = Kit::Variant("127.0.0.1:" + ClosedPort());
    try {
        Connect(*m_connection, settings);
        FAIL() << "connected to a closed port";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "08001");
        EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8(), "KConnectFailed");
        // The parameter carries the client library's text, whose wording is not fixed here; it
        // only has to be present.
        ASSERT_EQ(error.GetMessageParams().size(), 1u);
        EXPECT_FALSE(error.GetMessageParams()[0].IsEmpty());
    }
}

TEST_F(ConnectionServerTest, ARejectedLoginTriesNoBackupNode)
{
    auto settings = BaseSettings();
    settings[Kit::WString("PWD")] = Kit::Variant("wrong-password");
    // The backup is the same server: a second attempt would show as a second session.
    settings[Kit::WString("BackupServerNode")] = Kit::Variant(Env("KESTOVA_TEST_HOST") + ":" + Env("KESTOVA_TEST_PORT"));
    try {
        Connect(*m_connection, settings);
        FAIL() << "logged in with a wrong password";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "28000");
    }
    // The startup is logged before the password is checked, so the rejected attempt accounts for
    // the one session.
    EXPECT_EQ(Sessions().size(), 1u);
    EXPECT_EQ(Property(Kit::DSI_CONN_CONNECTION_DEAD), 1u);
}

TEST_F(ConnectionServerTest, AnSslModeThatNamesNoModeIsRefusedRatherThanCheckingLess)
{
    // The server's certificate is signed by a trusted authority but names another host: only the
    // host-name check of verify-full refuses it, so no spelling of that mode may connect.
    const std::string accepted = " (accepted: disable, allow, prefer, require, verify-ca, verify-full)";
    struct Case {
        const char* mode;
        std::string refusal;  // a part of the error text
    };
    // The first five must be refused with the value quoted exactly as given, including a trailing
    // space and the empty text. The last is understood as verify-full, gets as far as the
    // certificate and fails on the host name.
    const Case cases[] = {
        {"verify_full", "invalid sslmode value: \"verify_full\"" + accepted},
        {"verifyfull", "invalid sslmode value: \"verifyfull\"" + accepted},
        {"verify-full ", "invalid sslmode value: \"verify-full \"" + accepted},
        {"bogus", "invalid sslmode value: \"bogus\"" + accepted},
        {"", "invalid sslmode value: \"\"" + accepted},
        // The driver takes the mode in any case.
        {"Verify-Full", "does not match host name"},
    };
    for (const Case& c : cases) {
        auto settings = BaseSettings();
        settings[Kit::WString("Port")] = Kit::Variant(Env("KESTOVA_TEST_TLS_OTHER_PORT"));
        settings[Kit::WString("SSLCaFile")] = Kit::Variant(Env("KESTOVA_TEST_TLS_DIR") + "/ca.crt");
        settings[Kit::WString("SSLMode")] = Kit::Variant(c.mode);
        try {
            Connect(*m_connection, settings);
            ADD_FAILURE() << '"' << c.mode << "\": connected";
            // The connection is reused by the next case, so an unexpected success has to be closed
            // first.
            m_connection->Disconnect();
        } catch (const Kit::ErrorException& error) {
            // Both kinds of refusal share this state, so only the text below tells a bad mode from
            // a failed host check.
            EXPECT_EQ(error.GetSqlState(), "08001") << c.mode;
            ASSERT_EQ(error.GetMessageParams().size(), 1u) << c.mode;
            const std::string text = error.GetMessageParams()[0].GetAsUTF8();
            EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
        }
    }
}

// A setting the user must correct is named in the error, with what fixes it.
TEST_F(ConnectionServerTest, ASettingThatCannotWorkIsNamedInTheError)
{
    const std::string home = m_logs.Path();  // no .kesh/root.crt there
    // Sends the search for the default root certificate to a folder that has none, so a
    // certificate of the user running the tests cannot change the outcome.
    setenv("KESH_HOME", home.c_str(), 1);
    struct Case {
        std::vector<std::pair<std::string, std::string>> settings;
        const char* messageKey;
        std::vector<std::string> params;  // each a part of the parameter of the same place
    };
    // Number errors carry the setting's name and then its value. In the last case an empty
    // SSLCaFile counts as not given, so the default path is tried and named.
    const Case cases[] = {
        {{{"ResultBufferSize", "abc"}}, "KInvalidNumberSetting", {"ResultBufferSize", "abc"}},
        {{{"ResultBufferSize", "-1"}}, "KInvalidNumberSetting", {"ResultBufferSize", "-1"}},
        {{{"Autocommit", "on"}}, "KInvalidNumberSetting", {"Autocommit", "on"}},
        {{{"SSLMode", "verify-full"}, {"Port", Env("KESTOVA_TEST_TLS_PORT")}},
         "KNoRootCertificate",
         {home + "/.kesh/root.crt"}},
        {{{"SSLMode", "verify-ca"}, {"Port", Env("KESTOVA_TEST_TLS_PORT")}, {"SSLCaFile", ""}},
         "KNoRootCertificate",
         {home + "/.kesh/root.crt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.front().first + "=" + c.settings.front().second);
        auto settings = BaseSettings();
        for (const auto& [key, value] : c.settings) {
            // Case values replace those of BaseSettings, such as "disable" for SSLMode.
            settings[Kit::WString(key)] = Kit::Variant(value);
        }
        try {
            Connect(*m_connection, settings);
            ADD_FAILURE() << "connected";
            m_connection->Disconnect();
        } catch (const Kit::ErrorException& error) {
            EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8(), c.messageKey);
            // The sizes must agree before the loop indexes both lists.
            ASSERT_EQ(error.GetMessageParams().size(), c.params.size());
            for (size_t i = 0; i < c.params.size(); ++i) {
                EXPECT_NE(error.GetMessageParams()[i].GetAsUTF8().find(c.params[i]), std::string::npos)
                    << error.GetMessageParams()[i].GetAsUTF8();
            }
        }
    }
    // The variable belongs to the whole process and would otherwise point later tests at a removed
    // folder.
    unsetenv("KESH_HOME");
}

// A log folder that cannot take the log is reported once the connection stands; the connection
// is not refused for it.
TEST_F(ConnectionServerTest, ALogFolderThatCannotBeWrittenDrawsAWarningNamingIt)
{
    const std::string missing = m_logs.Path() + "/no-such-folder";
    // A warning is due only when logging is on and the named folder is missing. Level 0 with the
    // same missing folder stays quiet, and so does an empty folder name.
    const struct {
        int level;
        std::string folder;
        bool warned;
    } cases[] = {{3, missing, true}, {3, m_logs.Path(), false}, {0, missing, false}, {3, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.folder);
        {
            // Written by hand because SetLogLevel puts its own folder in LogPath. The inner block
            // closes the stream, so the text is in the file before the connection reads it.
            std::ofstream ini(m_logs.Path() + "/kestova.ini");
            ini << "[Driver]\nLogLevel=" << c.level << "\nLogPath=" << c.folder << "\n";
        }
        m_warnings.warnings.clear();
        // A log takes its level when it is created, so each case needs a new connection.
        std::unique_ptr<KConnection> connection = NewConnection();
        Connect(*connection, BaseSettings());
        std::vector<std::string> warned;
        for (const auto& warning : m_warnings.warnings) {
            // Flattened to state, text and first parameter, for example "01000 KLogFolderUnusable"
            // followed by the folder, so that one comparison covers count and content.
            warned.push_back(warning.sqlState + " " + warning.text + (warning.params.empty() ? "" : " " + warning.params[0]));
        }
        EXPECT_EQ(warned, c.warned ? std::vector<std::string>{"01000 KLogFolderUnusable " + missing}
                                   : std::vector<std::string>{});
        connection->Disconnect();
    }
}

TEST_F(ConnectionServerTest, APortThatIsNotAWholeNumberFrom1To65535IsRefusedBeforeAnyNodeIsTried)
{
    const std::string port = Env("KESTOVA_TEST_PORT");
    const long long number = std::stoll(port);
    const std::string node = Env("KESTOVA_TEST_HOST") + ":";
    // Each bad port used to reach the server's own port: wrapped, cut short or read past its sign.
    struct Case {
        std::string port;
        std::string backupNodes;
        std::string refused;
    };
    // With the server on port 5432, the first case is 70968, which kept to 16 bits is 5432 again;
    // the second is 4294972728, which kept to 32 bits is 5432 as well. Either would connect if the
    // number were cut down instead of refused.
    const Case cases[] = {
        {std::to_string(number + 65536), "", std::to_string(number + 65536)},
        {std::to_string(number + (1LL << 32)), "", std::to_string(number + (1LL << 32))},
        {port + "abc", "", port + "abc"},
        {"+" + port, "", "+" + port},
        {" " + port, "", " " + port},
        {"-1", "", "-1"},
        {"0", "", "0"},
        // A bad node is refused even when an earlier one would answer, and no bad port gives way to
        // the next node.
        {port, node + std::to_string(number + 65536), std::to_string(number + 65536)},
        {port, "[::1]:" + port + "x", port + "x"},
        {port + "abc", node + port, port + "abc"},
    };
    for (const Case& c : cases) {
        auto settings = BaseSettings();
        settings[Kit::WString("Port")] = Kit::Variant(c.port);
        if (!c.backupNodes.empty()) {
            settings[Kit::WString("BackupServerNode")] = Kit::Variant(c.backupNodes);
        }
        try {
            Connect(*m_connection, settings);
            ADD_FAILURE() << '"' << c.port << "\" and \"" << c.backupNodes << "\": connected";
            m_connection->Disconnect();
        } catch (const Kit::ErrorException& error) {
            EXPECT_EQ(error.GetSqlState(), "08001") << c.refused;
            EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8(), "KInvalidPort") << c.refused;
            ASSERT_FALSE(error.GetMessageParams().empty()) << c.refused;
            // The error names the port text alone, without the host, also when it comes from the
            // backup list.
            EXPECT_EQ(error.GetMessageParams()[0].GetAsUTF8(), c.refused);
        }
        // No startup was logged for this case's label, so the whole node list is checked before
        // the first node is contacted.
        EXPECT_TRUE(Sessions().empty()) << c.refused;
    }
}

TEST_F(ConnectionServerTest, AFailedSetUpClosesTheNewSessionAndARetryConnects)
{
    struct Case {
        const char* key;
        const char* value;
        const char* sqlState;
    };
    // The first case fails on the server, which does not know the table; the second fails in the
    // driver when it converts the value to a number. Both happen after the login, so a session is
    // already open.
    const Case cases[] = {
        {"ConnSettings", "select+*+from+no_such_table", "42P01"},
        {"Autocommit", "not-a-number", "22018"},
    };
    for (const Case& c : cases) {
        auto settings = BaseSettings();
        settings[Kit::WString(c.key)] = Kit::Variant(c.value);
        try {
            Connect(*m_connection, settings);
            ADD_FAILURE() << c.key << ": connected";
        } catch (const Kit::ErrorException& error) {
            EXPECT_EQ(error.GetSqlState(), c.sqlState) << c.key;
        }
        // Connect threw, yet the driver must still have said goodbye. This has to be checked
        // before BaseSettings below replaces the label.
        EXPECT_TRUE(SessionEnded()) << c.key;
        EXPECT_EQ(Property(Kit::DSI_CONN_CONNECTION_DEAD), 1u) << c.key;

        // The same object is used again, so nothing of the failed attempt may stand in the way.
        Connect(*m_connection, BaseSettings());
        EXPECT_EQ(Scalar("select 7"), "7") << c.key;
        m_connection->Disconnect();
    }
}

TEST_F(ConnectionServerTest, TheConnectionLogHoldsNoPasswordAtAnyLevel)
{
    const std::string password = Env("KESTOVA_TEST_PASSWORD");
    for (const Kit::LogLevel level : {Kit::LOG_WARNING, Kit::LOG_INFO, Kit::LOG_TRACE}) {
        // Must come before NewConnection, because the log reads its level when it is created.
        m_logs.SetLogLevel(level);
        std::unique_ptr<KConnection> connection = NewConnection();
        auto settings = BaseSettings();
        // Together with PWD from BaseSettings the password is now present under three spellings,
        // and none of them may reach the log.
        settings[Kit::WString("Password")] = Kit::Variant(password);
        settings[Kit::WString("pwd")] = Kit::Variant(password);
        settings[Kit::WString("ConnSettings")] = Kit::Variant("select+1");
        Connect(*connection, settings);
        connection->Disconnect();
        auto wrong = BaseSettings();
        // The wrong password begins with the real one, so the single search below also finds a
        // leak from the failed login.
        wrong[Kit::WString("PWD")] = Kit::Variant(password + "-wrong");
        EXPECT_THROW(Connect(*connection, wrong), Kit::ErrorException);

        const std::string path = static_cast<Kit::DSILog*>(connection->GetLog())->GetFilePath();
        std::ifstream in(path);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An empty log would pass the password search without proving anything.
        EXPECT_FALSE(log.empty()) << level;
        EXPECT_EQ(log.find(password), std::string::npos) << level << "\n" << log;
        // From this level on, the connect is logged with its settings, so the mask must appear
        // where a password would be.
        if (level >= Kit::LOG_INFO) {
            EXPECT_NE(log.find("Connect to host"), std::string::npos) << log;
            EXPECT_NE(log.find("********"), std::string::npos) << log;
        }
    }
}

TEST_F(ConnectionServerTest, NextResultReportsATransactionTheServerEndedOnlyWithAutocommitOff)
{
    struct Case {
        uint32_t autocommit;
        const char* text;
        std::vector<bool> commits;
    };
    // Only the first case reports: autocommit is off and the text itself ends the transaction. The
    // second leaves the transaction open, and the third runs with autocommit on.
    const Case cases[] = {
        {0, "insert into ended values (1); commit", {false}},
        {0, "insert into ended values (1); select 1", {}},
        {1, "insert into ended values (1); commit", {}},
    };
    for (const Case& c : cases) {
        m_logs.SetLogLevel(Kit::LOG_TRACE);
        // Replaces the fixture's connection, which was created with logging off.
        m_connection = NewConnection();
        RecordingTransactionListener listener;
        m_connection->RegisterTransactionStateListener(&listener);
        Connect(*m_connection, BaseSettings());
        // Done while autocommit is still on, so that creating the table is not part of the
        // transaction under test.
        Scalar("create temporary table ended (n int); select 1");
        SetProperty(Kit::DSI_CONN_AUTOCOMMIT, c.autocommit);
        TestStatement statement(m_connection.get());

        Kestova::KPGResult result = m_connection->GetSettings().m_pgConnection.ExecuteLargeAfterParse(c.text);
        result.SetStatement(&statement);
        EXPECT_NE(result.GetResultStatus(), PGRES_FATAL_ERROR) << c.text;
        int results = 1;
        // Once the results run out, the status reads as a fatal error, which ends the loop. The
        // limit of 10 stops a result that never runs out.
        while (result.GetResultStatus() != PGRES_FATAL_ERROR && results < 10) {
            result.NextResult();
            ++results;
        }
        // Counting starts at 1 for the first statement; the first NextResult reaches the second
        // statement and the next one finds nothing, which makes 3.
        EXPECT_EQ(results, 3) << c.text;  // two statements, then no further result
        EXPECT_EQ(listener.commits, c.commits) << c.text << " autocommit " << c.autocommit;

        const std::string path = static_cast<Kit::DSILog*>(m_connection->GetLog())->GetFilePath();
        std::ifstream in(path);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The status line depends on autocommit alone: with it off, the line is expected even in
        // the case that reports no commit.
        EXPECT_EQ(log.find("txn status:") != std::string::npos, c.autocommit == 0) << c.text;
        m_connection->Disconnect();
    }
}

} // namespace
