#pragma once
// A session on the test server (scripts/testserver-up) through unixODBC and the built driver,
// with a statement on it; skipped without the server. odbcinst.ini, odbc.ini and kestova.ini
// live in a temporary folder of the test program, which also receives the logs (warnings and
// worse).

#include "../kit/support/DiagState.h"
#include "../kit/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// The test program's folder of odbc files and logs, removed at exit.
inline const TempFolder& OdbcFolder()
{
    static const TempFolder folder;
    return folder;
}

class OdbcFiles : public testing::Environment {
public:
    void SetUp() override
    {
        const TempFolder& folder = OdbcFolder();
        folder.Write("odbcinst.ini", std::string("[Kestova]\nDriver=") + KESTOVA_DRIVER + "\n");
        folder.Write("odbc.ini", "");
        folder.Write("kestova.ini", "[Driver]\nLogLevel=3\nLogPath=" + folder.Path() + "\n");
        setenv("ODBCSYSINI", folder.Path().c_str(), 1);
        // unixODBC creates the user's odbc.ini, in the password database's home without ODBCINI
        setenv("ODBCINI", (folder.Path() + "/user_odbc.ini").c_str(), 1);
        setenv("HOME", folder.Path().c_str(), 1);  // no user files of the machine's
        setenv("KESTOVAINI", (folder.Path() + "/kestova.ini").c_str(), 1);
    }
};

inline const testing::Environment* const g_odbcFiles = testing::AddGlobalTestEnvironment(new OdbcFiles);

// A cell as SQL_C_CHAR text; nullopt for NULL.
using Cell = std::optional<std::string>;

inline std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

class OdbcSession : public testing::Test {
protected:
    void SetUp() override
    {
        if (Env("KESTOVA_TEST_PORT").empty() || Env("KESTOVA_TEST_PASSWORD").empty()) {
            GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
        }
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env)));
        ASSERT_TRUE(SQL_SUCCEEDED(
            SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc)));
        std::string text = "DRIVER={Kestova};Server=" + Env("KESTOVA_TEST_HOST") + ";Port=" + Env("KESTOVA_TEST_PORT") +
                           ";Database=kestova;UID=md5_user;PWD=" + Env("KESTOVA_TEST_PASSWORD") + ";SSLMode=disable" +
                           ExtraSettings();
        const SQLRETURN rc = SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                              nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << State(SQL_HANDLE_DBC, m_dbc);
        m_connected = true;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt)));
    }

    void TearDown() override
    {
        if (m_stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        if (m_connected) SQLDisconnect(m_dbc);
        if (m_dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        if (m_env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    // Connection settings of a fixture's own, each as ";Key=Value".
    virtual std::string ExtraSettings() const { return ""; }

    // Runs a statement that must succeed, and closes its cursor.
    void Exec(const std::string& sql)
    {
        std::string text = sql;
        const SQLRETURN rc = SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << sql << ": " << State(SQL_HANDLE_STMT, m_stmt);
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    }

    // Every row of the statement's result, each cell read as text; closes the cursor.
    std::vector<std::vector<Cell>> Rows()
    {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(m_stmt, &columns);
        std::vector<std::vector<Cell>> rows;
        SQLRETURN rc;
        while (SQL_SUCCEEDED(rc = SQLFetch(m_stmt))) {
            std::vector<Cell>& row = rows.emplace_back();
            for (SQLUSMALLINT column = 1; column <= columns; ++column) {
                char buffer[512] = {};
                SQLLEN length = 0;
                SQLGetData(m_stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &length);
                row.push_back(length == SQL_NULL_DATA ? Cell() : Cell(buffer));
            }
        }
        EXPECT_EQ(rc, SQL_NO_DATA) << State(SQL_HANDLE_STMT, m_stmt);
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        return rows;
    }

    // One column of every row of the result of a call that must succeed.
    std::vector<Cell> Column(SQLRETURN rc, SQLUSMALLINT column)
    {
        EXPECT_TRUE(SQL_SUCCEEDED(rc)) << State(SQL_HANDLE_STMT, m_stmt);
        std::vector<Cell> cells;
        for (const auto& row : Rows()) cells.push_back(row.at(column - 1));
        return cells;
    }

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    bool m_connected = false;
};
