// SQL_ATTR_CONNECTION_DEAD after the server ended a session that sat idle, as on a server restart:
// the attribute turns SQL_CD_TRUE with no statement run, which is what a connection pool asks
// before it hands a pooled connection out; a healthy idle connection stays SQL_CD_FALSE, over TLS
// too.

#include "StressSession.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

struct DeadCase {
    const char* name;
    const char* portVariable;
    const char* sslMode;
    const char* fault;  // the test server's session fault, armed by the one statement run
    bool dead;
};

std::ostream& operator<<(std::ostream& out, const DeadCase& c) { return out << c.name; }

const DeadCase kCases[] = {
    {"Healthy", "KESTOVA_TEST_PORT", "disable", "none", false},
    {"HealthyOverTls", "KESTOVA_TEST_TLS_PORT", "require", "none", false},
    {"Killed", "KESTOVA_TEST_PORT", "disable", "kill at idle", true},
    // The server's FATAL error waits unread in front of the end of the stream.
    {"Stopped", "KESTOVA_TEST_PORT", "disable", "stop at idle", true},
    {"StoppedOverTls", "KESTOVA_TEST_TLS_PORT", "require", "stop at idle", true},
    {"KilledOverTls", "KESTOVA_TEST_TLS_PORT", "require", "kill at idle", true},
};

class DeadConnection : public testing::TestWithParam<DeadCase> {
protected:
    void SetUp() override
    {
        if (Env("KESTOVA_TEST_TLS_PORT").empty() || Env("KESTOVA_TEST_PASSWORD").empty()) {
            GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
        }
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env)));
        ASSERT_TRUE(SQL_SUCCEEDED(
            SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)));
        const DeadCase& c = GetParam();
        std::string error;
        m_dbc = ConnectTo(m_env,
                          "DRIVER={Kestova};Server=" + Env("KESTOVA_TEST_HOST") + ";Port=" + Env(c.portVariable) +
                              ";Database=kestova;UID=md5_user;PWD=" + Env("KESTOVA_TEST_PASSWORD") +
                              ";SSLMode=" + c.sslMode,
                          error);
        ASSERT_TRUE(m_dbc != SQL_NULL_HDBC) << error;
    }

    void TearDown() override
    {
        if (m_dbc != SQL_NULL_HDBC) Disconnect(m_dbc);
        if (m_env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    bool IsDead()
    {
        SQLUINTEGER dead = SQL_CD_FALSE;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)));
        return dead == SQL_CD_TRUE;
    }

    // The server's close reaches the client a moment after its last answer.
    bool DeadWithin(std::chrono::milliseconds bound)
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!IsDead()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
};

TEST_P(DeadConnection, IsSeenWithoutAStatement)
{
    const DeadCase& c = GetParam();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt)));
    std::string sql = std::string("set session fault to '") + c.fault + "'";
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)))
        << Diagnostic(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);

    // Healthy connections get the time a dead one would need to show.
    EXPECT_EQ(DeadWithin(std::chrono::milliseconds(c.dead ? 10000 : 300)), c.dead);
}

INSTANTIATE_TEST_SUITE_P(IdleSessions, DeadConnection, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DeadCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Runs a statement on a fresh statement handle: its first cell, or its SQLSTATE and text.
std::string FirstCell(SQLHDBC dbc, const std::string& sql)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return "no statement handle";
    std::string text = sql;
    std::string outcome;
    if (SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)) &&
        SQL_SUCCEEDED(SQLFetch(stmt))) {
        char cell[64] = {};
        SQLGetData(stmt, 1, SQL_C_CHAR, cell, sizeof cell, nullptr);
        outcome = cell;
    } else {
        outcome = Diagnostic(SQL_HANDLE_STMT, stmt);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return outcome;
}

// The server's database backend of a session is terminated, by the session itself or by another:
// the session ends as a real server's does, so the connection reads dead and later statements
// get 08S01.
TEST(TerminatedBackend, EndsTheSession)
{
    if (Env("KESTOVA_TEST_PORT").empty() || Env("KESTOVA_TEST_PASSWORD").empty()) {
        GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
    }
    SQLHENV env = SQL_NULL_HENV;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    std::string error;
    const SQLHDBC other = ConnectTo(env, TestServerConnectionString(), error);
    ASSERT_TRUE(other != SQL_NULL_HDBC) << error;
    for (const bool byItself : {true, false}) {
        SCOPED_TRACE(byItself ? "by itself" : "by another session");
        const SQLHDBC dbc = ConnectTo(env, TestServerConnectionString(), error);
        ASSERT_TRUE(dbc != SQL_NULL_HDBC) << error;
        const std::string pid = FirstCell(dbc, "SELECT pg_backend_pid()");
        if (byItself) {
            EXPECT_NE(FirstCell(dbc, "SELECT pg_terminate_backend(pg_backend_pid())"), "1");
        } else {
            EXPECT_EQ(FirstCell(other, "SELECT pg_terminate_backend(" + pid + ", 5000)"), "1");
            EXPECT_NE(FirstCell(dbc, "SELECT 1"), "1");
        }
        SQLUINTEGER dead = SQL_CD_FALSE;
        for (int tries = 0; dead != SQL_CD_TRUE && tries < 500; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
        }
        EXPECT_EQ(dead, static_cast<SQLUINTEGER>(SQL_CD_TRUE));
        EXPECT_EQ(FirstCell(dbc, "SELECT 1").substr(0, 5), "08S01");
        Disconnect(dbc);
    }
    Disconnect(other);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

}  // namespace
