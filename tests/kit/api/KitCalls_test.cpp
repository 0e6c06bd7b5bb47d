// The kit's entry points called directly, without a driver manager in between, so that the
// kit's own checks are seen (a driver manager catches some of them first).

#include "../support/Watchdog.h"
#include "KitSession.h"
#include "MockStatement.h"
#include "OdbcHeaders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

class KitCalls : public KitConnection {
protected:
    void Connect() { ConnectToMock(m_dbc); }
};

TEST_F(KitCalls, StatementCallsInTheWrongStateAreRefused)
{
    Connect();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt));
    SQLSMALLINT columns = 0;
    const struct {
        SQLRETURN rc;
        const char* state;
    } cases[] = {
        {SQLExecute(stmt), "HY010"},
        {SQLFetch(stmt), "HY010"},
        {SQLNumResultCols(stmt, &columns), "HY010"},
        {SQLParamData(stmt, nullptr), "HY010"},
        {SQLCloseCursor(stmt), "24000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SQL_ERROR, c.rc);
    }
    // each call cleared the one before: only the last record is left
    EXPECT_EQ("24000", State(SQL_HANDLE_STMT, stmt));
    EXPECT_EQ(SQL_ERROR, SQLExecute(stmt));
    EXPECT_EQ("HY010", State(SQL_HANDLE_STMT, stmt));
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, stmt));
}

TEST_F(KitCalls, ConnectionSequenceErrors)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    EXPECT_EQ(SQL_ERROR, SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt));
    EXPECT_EQ("08003", State(SQL_HANDLE_DBC, m_dbc));
    EXPECT_EQ(SQL_ERROR, SQLDisconnect(m_dbc));
    EXPECT_EQ("08003", State(SQL_HANDLE_DBC, m_dbc));
    Connect();
    std::string again = "DRIVER=Mock;Database=d;Server=s";
    EXPECT_EQ(SQL_ERROR, SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(again.data()), SQL_NTS, nullptr,
                                          0, nullptr, SQL_DRIVER_NOPROMPT));
    EXPECT_EQ("08002", State(SQL_HANDLE_DBC, m_dbc));
    EXPECT_EQ(SQL_ERROR, SQLFreeHandle(SQL_HANDLE_DBC, m_dbc));
    EXPECT_EQ("HY010", State(SQL_HANDLE_DBC, m_dbc));
    EXPECT_EQ(SQL_ERROR, SQLFreeHandle(SQL_HANDLE_ENV, m_env));
    EXPECT_EQ("HY010", State(SQL_HANDLE_ENV, m_env));
}

// Named without DRIVER, a data source is where the settings come from: one without an entry is
// IM002, named in the message. With DRIVER, or without a name, the string alone may serve.
TEST_F(KitCalls, ADataSourceWithoutAnEntryIsNamedInIM002)
{
    const struct {
        const char* text;
        SQLRETURN rc;
        const char* state;
    } cases[] = {
        {"DSN=Nowhere", SQL_ERROR, "IM002"},
        {"DSN=Nowhere;Database=d;Server=s", SQL_ERROR, "IM002"},
        {"DRIVER=Mock;DSN=Nowhere;Database=d;Server=s", SQL_SUCCESS, ""},
        {"Database=d;Server=s", SQL_SUCCESS, ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(c.rc, SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr,
                                         0, nullptr, SQL_DRIVER_NOPROMPT))
            << c.text;
        EXPECT_EQ(c.state, State(SQL_HANDLE_DBC, m_dbc)) << c.text;
        SQLDisconnect(m_dbc);
    }
    std::string dsn = "Nowhere";
    EXPECT_EQ(SQL_ERROR, SQLConnect(m_dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS, nullptr, 0, nullptr, 0));
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLGetDiagRec(SQL_HANDLE_DBC, m_dbc, 1, state, &native, message, sizeof(message), &length));
    EXPECT_STREQ("IM002", reinterpret_cast<char*>(state));
    EXPECT_NE(std::string(reinterpret_cast<char*>(message)).find("Nowhere"), std::string::npos) << message;
}

TEST_F(KitCalls, UnknownAndFreedHandlesAreInvalid)
{
    int notAHandle = 0;
    EXPECT_EQ(SQL_INVALID_HANDLE, SQLGetInfo(&notAHandle, SQL_DBMS_NAME, nullptr, 0, nullptr));
    EXPECT_EQ(SQL_INVALID_HANDLE, SQLGetInfo(m_env, SQL_DBMS_NAME, nullptr, 0, nullptr));  // wrong kind
    SQLHDBC other = SQL_NULL_HDBC;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, m_env, &other));
    ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, other));
    EXPECT_EQ(SQL_INVALID_HANDLE, SQLGetInfo(other, SQL_DBMS_NAME, nullptr, 0, nullptr));
}

TEST_F(KitCalls, EveryInfoTypeADriverManagerAsksIsAnswered)
{
    const SQLUSMALLINT types[] = {
        SQL_DRIVER_ODBC_VER, SQL_DRIVER_NAME, SQL_DRIVER_VER, SQL_DBMS_NAME, SQL_DBMS_VER, SQL_DATA_SOURCE_NAME,
        SQL_SERVER_NAME, SQL_USER_NAME, SQL_DATABASE_NAME, SQL_GETDATA_EXTENSIONS, SQL_CURSOR_COMMIT_BEHAVIOR,
        SQL_CURSOR_ROLLBACK_BEHAVIOR, SQL_TXN_CAPABLE, SQL_TXN_ISOLATION_OPTION, SQL_DEFAULT_TXN_ISOLATION,
        SQL_SCROLL_OPTIONS, SQL_MAX_CONCURRENT_ACTIVITIES, SQL_IDENTIFIER_QUOTE_CHAR, SQL_CATALOG_NAME_SEPARATOR,
        SQL_MAX_COLUMN_NAME_LEN, SQL_ODBC_INTERFACE_CONFORMANCE, SQL_ASYNC_MODE, SQL_MAX_DRIVER_CONNECTIONS,
        SQL_DESCRIBE_PARAMETER, SQL_PARAM_ARRAY_ROW_COUNTS, SQL_CONVERT_VARCHAR, SQL_KEYWORDS, SQL_OUTER_JOINS,
        SQL_XOPEN_CLI_YEAR, SQL_ACTIVE_ENVIRONMENTS, SQL_FILE_USAGE, SQL_NEED_LONG_DATA_LEN,
        SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2, SQL_STATIC_CURSOR_ATTRIBUTES1, SQL_DATA_SOURCE_READ_ONLY};
    for (SQLUSMALLINT type : types) {
        char buffer[512];
        SQLSMALLINT length = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLGetInfo(m_dbc, type, buffer, sizeof(buffer), &length)) << "info type " << type;
    }
    EXPECT_EQ(SQL_ERROR, SQLGetInfo(m_dbc, 9999, nullptr, 0, nullptr));
    EXPECT_EQ("HY096", State(SQL_HANDLE_DBC, m_dbc));
}

TEST_F(KitCalls, InfoAnswersBeforeAndAfterConnecting)
{
    char text[64];
    SQLUSMALLINT number = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLGetInfo(m_dbc, SQL_CATALOG_NAME, text, sizeof(text), nullptr));
    EXPECT_STREQ("Y", text);
    ASSERT_EQ(SQL_SUCCESS, SQLGetInfo(m_dbc, SQL_CURSOR_COMMIT_BEHAVIOR, &number, 0, nullptr));
    EXPECT_EQ(SQL_CB_PRESERVE, number);
    Connect();
    ASSERT_EQ(SQL_SUCCESS, SQLGetInfo(m_dbc, SQL_CATALOG_NAME, text, sizeof(text), nullptr));
    EXPECT_STREQ("N", text);  // the mock said so when it connected
}

TEST_F(KitCalls, GetFunctionsReportsTheExportedApi)
{
    SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {};
    ASSERT_EQ(SQL_SUCCESS, SQLGetFunctions(m_dbc, SQL_API_ODBC3_ALL_FUNCTIONS, bitmap));
    EXPECT_TRUE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLGETINFO));
    EXPECT_TRUE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLENDTRAN));
    EXPECT_FALSE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLBROWSECONNECT));
    SQLUSMALLINT one = SQL_TRUE;
    ASSERT_EQ(SQL_SUCCESS, SQLGetFunctions(m_dbc, SQL_API_SQLSETPOS, &one));
    EXPECT_EQ(SQL_FALSE, one);
}

TEST_F(KitCalls, UnsupportedCursorTypeIsChangedWith01S02)
{
    Connect();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt));
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
              SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0));
    EXPECT_EQ("01S02", State(SQL_HANDLE_STMT, stmt));
    SQLULEN type = 99;
    ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, &type, 0, nullptr));
    EXPECT_EQ(static_cast<SQLULEN>(SQL_CURSOR_FORWARD_ONLY), type);
    EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(stmt, 31999, nullptr, 0));
    EXPECT_EQ("HY092", State(SQL_HANDLE_STMT, stmt));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(KitCalls, DisconnectFreesTheStatements)
{
    Connect();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt));
    ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(m_dbc));
    EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeStmt(stmt, SQL_CLOSE));
    Connect();  // the handle connects again
}

// Once the disconnect has begun to free the statements, none of them can be reached: a call from
// another thread meanwhile finds an invalid handle, not a statement about to go.
TEST_F(KitCalls, DisconnectTakesEveryStatementOutOfReachBeforeFreeingOne)
{
    Connect();
    SQLHSTMT statements[2] = {};
    for (SQLHSTMT& stmt : statements) {
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt));
    }
    std::vector<SQLRETURN> meanwhile;
    KitMock::MockStatement::onDestroy = [&] {
        std::thread other([&] {
            for (SQLHSTMT stmt : statements) {
                SQLCHAR state[6];
                SQLINTEGER native = 0;
                SQLSMALLINT length = 0;
                meanwhile.push_back(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, nullptr, 0, &length));
            }
        });
        other.join();
    };
    const SQLRETURN rc = SQLDisconnect(m_dbc);
    KitMock::MockStatement::onDestroy = nullptr;
    EXPECT_EQ(SQL_SUCCESS, rc);
    EXPECT_EQ(std::vector<SQLRETURN>(4, SQL_INVALID_HANDLE), meanwhile);
}

// Threads keep calling on the statements while the connection disconnects: each call finds its
// statement whole or finds none, never one being freed (the sanitizer build sees any such use).
TEST_F(KitCalls, CallsRacingADisconnectFindTheirStatementWholeOrNotAtAll)
{
    for (int round = 0; round < 100; ++round) {
        Connect();
        SQLHSTMT statements[2] = {};
        for (SQLHSTMT& stmt : statements) {
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt));
        }
        std::atomic<bool> stop{false};
        std::atomic<int> unexpected{0};
        std::vector<std::thread> callers;
        for (SQLHSTMT stmt : statements) {
            callers.emplace_back([stmt, &stop, &unexpected] {
                while (!stop) {
                    SQLULEN size = 0;
                    const SQLRETURN rc = SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &size, 0, nullptr);
                    unexpected += rc != SQL_SUCCESS && rc != SQL_INVALID_HANDLE;
                    std::this_thread::yield();  // lets the disconnect find the statement idle
                }
            });
        }
        SQLRETURN rc;
        while ((rc = SQLDisconnect(m_dbc)) == SQL_ERROR) {
            ASSERT_EQ("HY010", State(SQL_HANDLE_DBC, m_dbc));  // a call held a statement meanwhile
        }
        stop = true;
        for (std::thread& caller : callers) {
            caller.join();
        }
        ASSERT_EQ(SQL_SUCCESS, rc);
        ASSERT_EQ(0, unexpected.load());
    }
}

// A failure on the way to the next result (here the rest of the current one cannot be read)
// ends the results, as a failed execution has none: nothing is left to fetch, and no next result.
TEST_F(KitCalls, AFailureOnTheWayToTheNextResultLeavesNoResults)
{
    Connect();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt));
    std::string sql = "LOST BATCH";
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt));

    EXPECT_EQ(SQL_ERROR, SQLMoreResults(stmt));
    EXPECT_EQ("08S01", State(SQL_HANDLE_STMT, stmt));
    SQLSMALLINT columns = -1;
    const std::function<SQLRETURN()> after[] = {
        [&] { return SQLFetch(stmt); },
        [&] { return SQLNumResultCols(stmt, &columns); },
    };
    for (const auto& call : after) {
        EXPECT_EQ(SQL_ERROR, call());
        EXPECT_EQ("HY010", State(SQL_HANDLE_STMT, stmt));
    }
    EXPECT_EQ(SQL_NO_DATA, SQLMoreResults(stmt));
    // As after a failed execution.
    sql = "FAIL";
    EXPECT_EQ(SQL_ERROR, SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
    EXPECT_EQ(SQL_NO_DATA, SQLMoreResults(stmt));
    // The statement runs again.
    sql = "UPDATE 1";
    EXPECT_EQ(SQL_SUCCESS, SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
}

// Two threads copy each statement's row description into the other's application row descriptor,
// over and over for two seconds (thousands of times, even in the sanitizer build: the two must meet
// half-way through a copy): neither waits for the other for good, whether the statements share a
// connection or not.
TEST_F(KitCalls, OppositeCopiesBetweenTwoStatementsEnd)
{
    Connect();
    SQLHDBC other = SQL_NULL_HDBC;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, m_env, &other));
    ConnectToMock(other);
    for (SQLHDBC secondConnection : {m_dbc, other}) {
        SQLHSTMT statements[2] = {};
        SQLHDESC ird[2] = {};
        SQLHDESC ard[2] = {};
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, i == 0 ? m_dbc : secondConnection, &statements[i]));
            std::string sql = "SELECT NUMBERS 3";
            ASSERT_EQ(SQL_SUCCESS, SQLPrepare(statements[i], reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
            ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(statements[i], SQL_ATTR_IMP_ROW_DESC, &ird[i], 0, nullptr));
            ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(statements[i], SQL_ATTR_APP_ROW_DESC, &ard[i], 0, nullptr));
        }
        std::atomic<int> failed{0};
        std::atomic<int> ready{0};
        {
            const Watchdog watchdog("opposite SQLCopyDesc calls", std::chrono::seconds(60));
            std::vector<std::thread> copiers;
            for (int i = 0; i < 2; ++i) {
                copiers.emplace_back([&, from = ird[1 - i], to = ard[i]] {
                    for (++ready; ready < 2;) std::this_thread::yield();  // both copy at once
                    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                    while (std::chrono::steady_clock::now() < end) failed += SQLCopyDesc(from, to) != SQL_SUCCESS;
                });
            }
            for (std::thread& copier : copiers) {
                copier.join();
            }
        }
        EXPECT_EQ(0, failed.load());
        SQLSMALLINT count = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(ard[0], 0, SQL_DESC_COUNT, &count, 0, nullptr));
        EXPECT_EQ(3, count);  // the three columns of the other's description
        for (SQLHSTMT stmt : statements) {
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        }
    }
    SQLDisconnect(other);
    SQLFreeHandle(SQL_HANDLE_DBC, other);
}

TEST_F(KitCalls, EndingTheEnvironmentsTransactionsPassesConnectionsFreedMeanwhileBy)
{
    Connect();
    std::atomic<bool> done{false};
    std::thread churn([&] {
        while (!done) {
            SQLHDBC dbc = SQL_NULL_HDBC;
            if (SQLAllocHandle(SQL_HANDLE_DBC, m_env, &dbc) == SQL_SUCCESS) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
    });
    int failed = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) failed += SQLEndTran(SQL_HANDLE_ENV, m_env, SQL_COMMIT) != SQL_SUCCESS;
    done = true;
    churn.join();
    EXPECT_EQ(0, failed);
}

} // namespace
