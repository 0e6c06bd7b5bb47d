// A session whose server stops answering (a private test server, stopped with SIGSTOP): the
// connection timeout ends every call near its deadline, whatever a query timeout or SQLCancel asked
// meanwhile, and SQLCancel itself returns at once. The bounds asserted are generous.

#include "StressSession.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Each case starts its own server process, connects to it, freezes it and times one SQLExecDirect
// against the silence. While that call blocks, either a shorter query timeout expires or a second
// thread calls SQLCancel on the same statement. The fixture holds the server and the ODBC handles,
// so the process outlives the disconnect in TearDown and is killed only when the fixture is
// destroyed.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A test server of the test's own, in front of the test cluster, that the test can stop.
class PrivateServer {
public:
    // Returns with an empty port if the spawn fails or no port shows up in time; the constructor
    // reports nothing else, so callers check Port() first.
    PrivateServer() : m_portFile(m_folder.Path() + "/port")
    {
        const std::string users = Env("KESTOVA_TEST_STATE") + "/users";
        const std::string backend = Env("KESTOVA_TEST_PG_CONNINFO");
        // The array must end with a null pointer, and the strings it points into need to live only
        // until posix_spawn returns.
        const char* argv[] = {KESTOVA_TESTSERVER, "--port",  "0", "--port-file", m_portFile.c_str(), "--backend",
                              backend.c_str(),    "--users-file", users.c_str(), nullptr};
        if (posix_spawn(&m_pid, KESTOVA_TESTSERVER, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            m_pid = -1;
            return;
        }
        // Polls for at most 100 x 50 ms = 5 s. While the file is missing or empty the extraction
        // leaves m_port empty, so the loop goes on.
        for (int i = 0; i < 100 && m_port.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream(m_portFile) >> m_port;
        }
    }
    ~PrivateServer()
    {
        // The guard matters: after a failed spawn m_pid is -1, and kill(-1, SIGKILL) would signal
        // every process the user may signal.
        if (m_pid <= 0) return;
        // SIGKILL ends a process even while SIGSTOP holds it; waitpid then reaps it, so no zombie
        // stays behind.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    // A copy would kill and reap the same pid a second time.
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    const std::string& Port() const { return m_port; }
    // SIGSTOP leaves the process's sockets open, so the client meets silence and not a closed
    // connection. Needs a successful spawn, which SetUp's check of the port ensures.
    void Stop() { kill(m_pid, SIGSTOP); }

private:
    // Declared before m_portFile, whose initializer uses the folder's path.
    TempFolder m_folder;
    std::string m_portFile;
    pid_t m_pid = -1;
    std::string m_port;
};

enum class Meanwhile { QueryTimeout, CancelFromAnotherThread };

struct StoppedCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    Meanwhile meanwhile;
};

std::ostream& operator<<(std::ostream& out, const StoppedCase& c) { return out << c.name; }

class StoppedServer : public testing::TestWithParam<StoppedCase> {
protected:
    static constexpr int kConnectionTimeout = 3;

    void SetUp() override
    {
        if (Env("KESTOVA_TEST_STATE").empty() || Env("KESTOVA_TEST_PG_CONNINFO").empty()) {
            GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
        }
        // Built here and not with the fixture, so that a skipped test spawns no process.
        m_server.emplace();
        ASSERT_FALSE(m_server->Port().empty()) << "the private test server did not start";
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env)));
        ASSERT_TRUE(SQL_SUCCEEDED(
            SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)));
        std::string error;
        m_dbc = ConnectTo(m_env,
                          "DRIVER={Kestova};Server=127.0.0.1;Port=" + m_server->Port() +
                              ";Database=kestova;UID=md5_user;PWD=" + Env("KESTOVA_TEST_PASSWORD") + ";SSLMode=disable",
                          error);
        ASSERT_TRUE(m_dbc != SQL_NULL_HDBC) << error;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt)));
    }

    void TearDown() override
    {
        // Children go before parents: statement, connection, environment. The null checks cover a
        // SetUp that skipped or failed halfway.
        if (m_stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        if (m_dbc != SQL_NULL_HDBC) Disconnect(m_dbc);
        if (m_env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    std::optional<PrivateServer> m_server;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

TEST_P(StoppedServer, TheConnectionTimeoutEndsTheCallAndSQLCancelReturnsAtOnce)
{
    const StoppedCase& c = GetParam();
    ASSERT_EQ(SQLSetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kConnectionTimeout)), 0),
              SQL_SUCCESS);
    if (c.meanwhile == Meanwhile::QueryTimeout) {
        // One second, well under the connection timeout of 3, so it expires while the call is
        // still waiting.
        ASSERT_EQ(SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0), SQL_SUCCESS);
    }
    // Only after the connection and its settings are in place, since logging in needs a server
    // that answers.
    m_server->Stop();

    const Clock::time_point start = Clock::now();
    Clock::time_point cancelled;
    Clock::time_point cancelReturned;
    std::thread canceller([&] {
        if (c.meanwhile != Meanwhile::CancelFromAnotherThread) return;
        // Puts the cancel about 1 s into a call expected to last about 3 s.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        cancelled = Clock::now();
        SQLCancel(m_stmt);
        cancelReturned = Clock::now();
    });
    std::string text = "SELECT 1";
    const SQLRETURN rc = SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    const double seconds = SecondsBetween(start, Clock::now());
    // The join comes before the two cancel times are read, as the other thread writes them without
    // a lock.
    canceller.join();

    EXPECT_EQ(rc, SQL_ERROR);
    // HYT01 is the connection timeout's SQLSTATE; an expired query timeout would give HYT00 and a
    // cancelled call HY008.
    EXPECT_EQ(Diagnostic(SQL_HANDLE_STMT, m_stmt).substr(0, 5), "HYT01") << Diagnostic(SQL_HANDLE_STMT, m_stmt);
    // The window is 2.5 s to 4.5 s, so a call ended by the query timeout or the cancel at about 1
    // s fails here.
    EXPECT_GT(seconds, kConnectionTimeout - 0.5);
    EXPECT_LT(seconds, kConnectionTimeout + 1.5);
    std::cout << "[ measured ] " << c.name << ": call ended after " << seconds << " s";
    if (c.meanwhile == Meanwhile::CancelFromAnotherThread) {
        const double cancelSeconds = SecondsBetween(cancelled, cancelReturned);
        // An SQLCancel that waited for the blocked call would take about 2 s, from 1 s to 3 s, and
        // miss this bound.
        EXPECT_LT(cancelSeconds, 1.5);
        std::cout << ", SQLCancel returned after " << cancelSeconds << " s";
    }
    std::cout << "\n";
}

const StoppedCase kStoppedCases[] = {
    {"QueryTimeout", Meanwhile::QueryTimeout},
    {"CancelFromAnotherThread", Meanwhile::CancelFromAnotherThread},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoppedServer, testing::ValuesIn(kStoppedCases),
                         [](const testing::TestParamInfo<StoppedCase>& info) { return info.param.name; });

} // namespace
