// SQLCancel from a second thread and the three timeouts, against the test server and against a
// server that never answers. Each prints the time it took; the bounds asserted are generous.

#include "StressSession.h"

#include "LoopbackListener.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Report(const char* what, const std::string& state, double seconds)
{
    std::cout << "[ measured ] " << what << ": " << state << " after " << seconds << " s\n";
}

// Writes rows into a FIFO, a little at a time, until destroyed: an input that never ends. Never
// blocks, so that it stops even when nobody opens the FIFO for reading.
class EndlessFeeder {
public:
    explicit EndlessFeeder(const std::string& fifo) : m_thread([this, fifo] { Feed(fifo); }) {}
    ~EndlessFeeder()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void Feed(const std::string& fifo)
    {
        // A write after the reader has gone fails here instead of ending the test program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        std::string rows;
        for (int i = 0; i < 1000; ++i) rows += "1,one\n";
        int fd = -1;
        while (!m_stop) {
            if (fd < 0) {
                fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            } else if (write(fd, rows.data(), rows.size()) < 0 && errno == EPIPE) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fd >= 0) close(fd);
    }

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class CancelAndTimeouts : public OdbcSession {
protected:
    SQLRETURN ExecDirect(const char* sql)
    {
        std::string text = sql;
        return SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    }

    // The statement and its connection still serve a query.
    void ExpectStillUsable()
    {
        ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("SELECT 41 + 1"))) << Diagnostic(SQL_HANDLE_STMT, m_stmt);
        SQLINTEGER value = 0;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(m_stmt)));
        SQLGetData(m_stmt, 1, SQL_C_SLONG, &value, 0, nullptr);
        EXPECT_EQ(value, 42);
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    }
};

TEST_F(CancelAndTimeouts, CancelFromAnotherThreadEndsTheRunningStatementWithHY008)
{
    SQLRETURN rc = SQL_SUCCESS;
    Clock::time_point ended;
    std::thread executing([&] {
        rc = ExecDirect("SELECT pg_sleep(15)");
        ended = Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Clock::time_point cancelled = Clock::now();
    const SQLRETURN cancelRc = SQLCancel(m_stmt);
    executing.join();
    const double seconds = std::chrono::duration<double>(ended - cancelled).count();

    EXPECT_EQ(cancelRc, SQL_SUCCESS);
    EXPECT_EQ(rc, SQL_ERROR);
    EXPECT_EQ(State(m_stmt), "HY008");
    EXPECT_LT(seconds, 5.0);
    Report("SQLCancel of pg_sleep(15) after 1 s", State(m_stmt), seconds);
    ExpectStillUsable();
}

TEST_F(CancelAndTimeouts, CancelOfAnIdleStatementChangesNothing)
{
    EXPECT_EQ(SQLCancel(m_stmt), SQL_SUCCESS);
    ExpectStillUsable();
}

TEST_F(CancelAndTimeouts, QueryTimeoutCancelsTheStatementWithHYT00)
{
    ASSERT_EQ(SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0), SQL_SUCCESS);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(ExecDirect("SELECT pg_sleep(15)"), SQL_ERROR);
    const double seconds = SecondsSince(start);

    EXPECT_EQ(State(m_stmt), "HYT00");
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 6.0);
    Report("SQL_ATTR_QUERY_TIMEOUT 1 on pg_sleep(15)", State(m_stmt), seconds);
    ExpectStillUsable();  // a quick statement under the same timeout runs to its end
}

TEST_F(CancelAndTimeouts, ConnectionTimeoutGivesASilentSessionUpWithHYT01)
{
    ASSERT_EQ(SQLSetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(2), 0), SQL_SUCCESS);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(ExecDirect("SELECT pg_sleep(15)"), SQL_ERROR);
    const double seconds = SecondsSince(start);

    EXPECT_EQ(State(m_stmt), "HYT01");
    EXPECT_LT(seconds, 6.0);
    Report("SQL_ATTR_CONNECTION_TIMEOUT 2 on pg_sleep(15)", State(m_stmt), seconds);
    // the answer may still come, so the session is over; a new connection works
    SQLUINTEGER dead = SQL_CD_FALSE;
    SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    EXPECT_EQ(dead, static_cast<SQLUINTEGER>(SQL_CD_TRUE));
    EXPECT_EQ(ExecDirect("SELECT 1"), SQL_ERROR);
    std::string error;
    SQLHDBC fresh = ConnectTo(m_env, TestServerConnectionString(), error);
    ASSERT_TRUE(fresh != SQL_NULL_HDBC) << error;
    Disconnect(fresh);
}

TEST_F(CancelAndTimeouts, LoginTimeoutEndsTheLoginToASilentServerWithHYT00)
{
    int port = 0;
    const int listener = testsupport::ListenOnLoopback(4, port);
    ASSERT_GE(listener, 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &dbc)));
    ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(2), 0), SQL_SUCCESS);
    // the listener accepts nothing: the login's messages go unanswered
    std::string text = "DRIVER={Kestova};Server=127.0.0.1;Port=" + std::to_string(port) +
                       ";Database=kestova;UID=md5_user;PWD=x;SSLMode=disable";
    const Clock::time_point start = Clock::now();
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                                          nullptr, SQL_DRIVER_NOPROMPT);
    const double seconds = SecondsSince(start);
    EXPECT_EQ(rc, SQL_ERROR);
    EXPECT_EQ(State(SQL_HANDLE_DBC, dbc), "HYT00") << Diagnostic(SQL_HANDLE_DBC, dbc);
    EXPECT_LT(seconds, 8.0);
    Report("SQL_ATTR_LOGIN_TIMEOUT 2 on a silent server", State(SQL_HANDLE_DBC, dbc), seconds);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    close(listener);
}

// A COPY LOCAL that waits on a client file, or reads one that never ends, hears nothing from the
// server: the query timeout and SQLCancel end it all the same, and it stores nothing.
TEST_F(CancelAndTimeouts, CopyLocalFromAnInputThatNeverEndsIsCancelledAndTimedOut)
{
    enum class Stop { Timeout, Cancel };
    const struct {
        const char* what;
        bool endless;
        Stop stop;
        const char* state;
    } cases[] = {
        {"COPY LOCAL from a FIFO nobody writes to, query timeout 1", false, Stop::Timeout, "HYT00"},
        {"COPY LOCAL from a FIFO fed endlessly, query timeout 1", true, Stop::Timeout, "HYT00"},
        {"COPY LOCAL from a FIFO nobody writes to, SQLCancel after 1 s", false, Stop::Cancel, "HY008"},
        {"COPY LOCAL from a FIFO fed endlessly, SQLCancel after 1 s", true, Stop::Cancel, "HY008"},
    };
    ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("CREATE TEMP TABLE copy_endless (a int, b text)")));
    const TempFolder dir;
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fifo = dir.Path() + "/in" + std::to_string(made++) + ".csv";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::optional<EndlessFeeder> feeder;
        if (c.endless) feeder.emplace(fifo);
        const SQLULEN timeout = c.stop == Stop::Timeout ? 1 : 0;
        SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout), 0);
        std::thread canceller([&] {
            if (c.stop != Stop::Cancel) return;
            std::this_thread::sleep_for(std::chrono::seconds(1));
            SQLCancel(m_stmt);
        });

        const Clock::time_point start = Clock::now();
        const SQLRETURN rc = ExecDirect(("COPY copy_endless FROM LOCAL '" + fifo + "'").c_str());
        const double seconds = SecondsSince(start);
        canceller.join();
        feeder.reset();

        EXPECT_EQ(rc, SQL_ERROR);
        EXPECT_EQ(State(m_stmt), c.state) << Diagnostic(SQL_HANDLE_STMT, m_stmt);
        EXPECT_LT(seconds, 6.0);
        Report(c.what, State(m_stmt), seconds);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(0), 0);
        // The load ended cleanly: the session goes on, and no row of it was stored.
        ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("SELECT count(*) FROM copy_endless")))
            << Diagnostic(SQL_HANDLE_STMT, m_stmt);
        SQLINTEGER rows = -1;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(m_stmt)));
        SQLGetData(m_stmt, 1, SQL_C_SLONG, &rows, 0, nullptr);
        EXPECT_EQ(rows, 0);
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    }
}

// A timeout the driver cannot keep is changed to the nearest it can, with 01S02.
TEST_F(CancelAndTimeouts, TimeoutsTheDriverCannotKeepBecomeTheNearestItCan)
{
    struct Case {
        SQLSMALLINT handleType;
        SQLINTEGER attribute;
        SQLULEN asked;
        SQLULEN kept;
    };
    const Case cases[] = {
        {SQL_HANDLE_STMT, SQL_ATTR_QUERY_TIMEOUT, 30, 30},
        {SQL_HANDLE_STMT, SQL_ATTR_QUERY_TIMEOUT, 1ULL << 40, INT_MAX},
        {SQL_HANDLE_DBC, SQL_ATTR_LOGIN_TIMEOUT, 1, 2},  // the client library's shortest login
        {SQL_HANDLE_DBC, SQL_ATTR_LOGIN_TIMEOUT, 0, 0},
        {SQL_HANDLE_DBC, SQL_ATTR_LOGIN_TIMEOUT, 4000000000U, INT_MAX},
        {SQL_HANDLE_DBC, SQL_ATTR_CONNECTION_TIMEOUT, 3000000000U, INT_MAX},
        {SQL_HANDLE_DBC, SQL_ATTR_CONNECTION_TIMEOUT, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.attribute) + " = " + std::to_string(c.asked));
        const bool statement = c.handleType == SQL_HANDLE_STMT;
        SQLHANDLE handle = statement ? m_stmt : m_dbc;
        SQLPOINTER value = reinterpret_cast<SQLPOINTER>(c.asked);
        const SQLRETURN rc = statement ? SQLSetStmtAttr(m_stmt, c.attribute, value, 0)
                                       : SQLSetConnectAttr(m_dbc, c.attribute, value, 0);
        if (c.kept == c.asked) {
            EXPECT_EQ(rc, SQL_SUCCESS);
        } else {
            EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
            EXPECT_EQ(State(c.handleType, handle), "01S02");
        }
        SQLULEN kept = 0;  // a 32-bit connection attribute fills the low half
        if (statement) {
            SQLGetStmtAttr(m_stmt, c.attribute, &kept, 0, nullptr);
        } else {
            SQLGetConnectAttr(m_dbc, c.attribute, &kept, 0, nullptr);
        }
        EXPECT_EQ(kept, c.kept);
    }
}

} // namespace
