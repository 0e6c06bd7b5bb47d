// What a result's columns say of the table columns they read (SQL_DESC_BASE_COLUMN_NAME), through
// SQLColAttribute and the implementation row descriptor.

#include "OdbcSession.h"

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class ColumnDescriptions : public OdbcSession {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OdbcSession::SetUp());
        if (IsSkipped()) return;
        Exec("create table " + m_table + " (t1_fid1 int, t1_name varchar(10))");
    }

    void TearDown() override
    {
        if (m_connected) Exec("drop table " + m_table);
        OdbcSession::TearDown();
    }

    // A name that cannot be had comes with a warning (expected SQL_SUCCESS_WITH_INFO) saying why.
    std::string ColAttribute(SQLUSMALLINT column, SQLUSMALLINT field, SQLRETURN expected = SQL_SUCCESS,
                             SQLHSTMT stmt = SQL_NULL_HSTMT)
    {
        stmt = stmt == SQL_NULL_HSTMT ? m_stmt : stmt;
        char text[128] = {};
        SQLSMALLINT length = 0;
        EXPECT_EQ(expected, SQLColAttribute(stmt, column, field, text, sizeof text, &length, nullptr)) << State(stmt);
        ExpectWarning(SQL_HANDLE_STMT, stmt, expected);
        return text;
    }

    std::string DescriptorBaseName(SQLSMALLINT column, SQLRETURN expected = SQL_SUCCESS)
    {
        SQLHDESC ird = SQL_NULL_HDESC;
        EXPECT_EQ(SQL_SUCCESS, SQLGetStmtAttr(m_stmt, SQL_ATTR_IMP_ROW_DESC, &ird, 0, nullptr));
        char text[128] = {};
        SQLINTEGER length = 0;
        EXPECT_EQ(expected, SQLGetDescField(ird, column, SQL_DESC_BASE_COLUMN_NAME, text, sizeof text, &length))
            << State(SQL_HANDLE_DESC, ird);
        ExpectWarning(SQL_HANDLE_DESC, ird, expected);
        return text;
    }

    // The warning of a name that cannot be had says why.
    static void ExpectWarning(SQLSMALLINT type, SQLHANDLE handle, SQLRETURN rc)
    {
        if (rc != SQL_SUCCESS_WITH_INFO) return;
        SQLCHAR state[6] = {};
        SQLCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length));
        EXPECT_STREQ(reinterpret_cast<char*>(state), "01000");
        EXPECT_NE(std::string(reinterpret_cast<char*>(text)).find("base column name is empty"), std::string::npos)
            << text;
    }

    const std::string m_table = "base_names_" + std::to_string(getpid());
};

// ODBC's example: a column under an alias still has its table column's name; an expression has none.
TEST_F(ColumnDescriptions, TheBaseColumnNameIsTheTableColumnsNeverTheAlias)
{
    std::string query = "select t1_fid1 as fid1, t1_name, t1_fid1 + 1 as computed from " + m_table;
    const std::vector<std::string> labels = {"fid1", "t1_name", "computed"};
    const std::vector<std::string> baseNames = {"t1_fid1", "t1_name", ""};
    SQLCHAR* text = reinterpret_cast<SQLCHAR*>(query.data());
    const struct {
        const char* name;
        std::function<SQLRETURN()> run;
    } ways[] = {
        {"prepared", [&] { return SQLPrepare(m_stmt, text, SQL_NTS); }},
        {"executed directly", [&] { return SQLExecDirect(m_stmt, text, SQL_NTS); }},
        // a prepared statement run again keeps its columns and their descriptions
        {"prepared, executed twice",
         [&] {
             SQLPrepare(m_stmt, text, SQL_NTS);
             SQLExecute(m_stmt);
             SQLFreeStmt(m_stmt, SQL_CLOSE);
             return SQLExecute(m_stmt);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_EQ(SQL_SUCCESS, way.run()) << State(m_stmt);
        for (SQLUSMALLINT column = 1; column <= 3; ++column) {
            EXPECT_EQ(ColAttribute(column, SQL_DESC_LABEL), labels[column - 1]);
            EXPECT_EQ(ColAttribute(column, SQL_DESC_BASE_COLUMN_NAME), baseNames[column - 1]);
            EXPECT_EQ(DescriptorBaseName(static_cast<SQLSMALLINT>(column)), baseNames[column - 1]);
        }
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    }
}

// Two statements that the server describes alike (the same alias, table, column number and type)
// around a rename of the table column: the second names the column as it is now.
TEST_F(ColumnDescriptions, ABaseColumnNameIsLookedUpAgainForEachResult)
{
    const struct {
        const char* column;
        const char* rename;
    } steps[] = {{"t1_fid1", "t1_renamed"}, {"t1_renamed", nullptr}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.column);
        std::string query = std::string("select ") + step.column + " as fid1 from " + m_table;
        ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS))
            << State(m_stmt);
        EXPECT_EQ(ColAttribute(1, SQL_DESC_BASE_COLUMN_NAME), step.column);
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        if (step.rename != nullptr) {
            Exec("alter table " + m_table + " rename column " + step.column + " to " + step.rename);
        }
    }
}

// Looking the name up needs the connection: while the rows of a large result are still arriving
// on it, the name cannot be known yet, and asking costs the rows nothing.
TEST_F(ColumnDescriptions, WhileARowsResultStillArrivesTheBaseColumnNameWaitsForIt)
{
    Exec("insert into " + m_table + " select g, 'name ' || g from generate_series(1, 20000) g");
    std::string query = "select t1_fid1 as fid1 from " + m_table;
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS)) << State(m_stmt);
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(m_stmt));
    EXPECT_EQ(ColAttribute(1, SQL_DESC_BASE_COLUMN_NAME, SQL_SUCCESS_WITH_INFO), "");
    SQLLEN rows = 1;
    while (SQLFetch(m_stmt) == SQL_SUCCESS) ++rows;
    EXPECT_EQ(rows, 20000);
    EXPECT_EQ(ColAttribute(1, SQL_DESC_BASE_COLUMN_NAME), "t1_fid1");
    SQLFreeStmt(m_stmt, SQL_CLOSE);
}

// Nor while another statement keeps a load open on the connection (autocommit off), and asking
// loses no row of it.
TEST_F(ColumnDescriptions, AskingDuringAnotherStatementsLoadLosesNoRowOfIt)
{
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
    std::string query = "select t1_fid1 as fid1 from " + m_table;
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(m_stmt, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS)) << State(m_stmt);
    SQLHSTMT load = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &load)));
    std::string insert = "insert into " + m_table + " (t1_fid1) values (?)";
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(load, reinterpret_cast<SQLCHAR*>(insert.data()), SQL_NTS)) << State(load);
    SQLINTEGER values[3] = {1, 2, 3};
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(load, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(3), 0));
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(load, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, values, 0,
                                            nullptr));
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(load)) << State(load);
    EXPECT_EQ(ColAttribute(1, SQL_DESC_BASE_COLUMN_NAME, SQL_SUCCESS_WITH_INFO), "");
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(load)) << State(load);
    SQLFreeHandle(SQL_HANDLE_STMT, load);
    // turning autocommit on commits, and lets the fixture's drop take effect
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0)));
    std::string count = "select count(*) from " + m_table;
    EXPECT_EQ(Column(SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(count.data()), SQL_NTS), 1),
              std::vector<Cell>{Cell("6")});
}

// A name once answered stays the statement's answer, while another statement on the connection
// streams a result of the same columns.
TEST_F(ColumnDescriptions, ANameOnceAnsweredStaysWhileAnotherResultStreams)
{
    Exec("insert into " + m_table + " select g, 'name ' || g from generate_series(1, 20000) g");
    std::string small = "select t1_fid1 as fid1 from " + m_table + " where t1_fid1 = 1";
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(small.data()), SQL_NTS)) << State(m_stmt);
    EXPECT_EQ(ColAttribute(1, SQL_DESC_BASE_COLUMN_NAME), "t1_fid1");

    SQLHSTMT streaming = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &streaming)));
    std::string large = "select t1_fid1 as fid1 from " + m_table;
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(streaming, reinterpret_cast<SQLCHAR*>(large.data()), SQL_NTS))
        << State(streaming);
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(streaming));
    EXPECT_EQ(ColAttribute(1, SQL_DESC_BASE_COLUMN_NAME), "t1_fid1");
    EXPECT_EQ(DescriptorBaseName(1), "t1_fid1");
    EXPECT_EQ(ColAttribute(1, SQL_DESC_BASE_COLUMN_NAME, SQL_SUCCESS_WITH_INFO, streaming), "");
    SQLFreeHandle(SQL_HANDLE_STMT, streaming);
    SQLFreeStmt(m_stmt, SQL_CLOSE);
}

// In a transaction an error has aborted the server answers nothing: the name is empty, with a
// warning saying why, through either way of asking; once the transaction ends it is looked up.
TEST_F(ColumnDescriptions, InAnAbortedTransactionAnEmptyNameSaysWhy)
{
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
    std::string query = "select t1_fid1 as fid1 from " + m_table;
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS)) << State(m_stmt);
    SQLHSTMT failing = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &failing)));
    std::string failure = "select 1 / 0";
    EXPECT_EQ(SQL_ERROR, SQLExecDirect(failing, reinterpret_cast<SQLCHAR*>(failure.data()), SQL_NTS));
    SQLFreeHandle(SQL_HANDLE_STMT, failing);

    EXPECT_EQ(ColAttribute(1, SQL_DESC_BASE_COLUMN_NAME, SQL_SUCCESS_WITH_INFO), "");
    EXPECT_EQ(DescriptorBaseName(1, SQL_SUCCESS_WITH_INFO), "");
    ASSERT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK)));
    EXPECT_EQ(ColAttribute(1, SQL_DESC_BASE_COLUMN_NAME), "t1_fid1");
    SQLFreeStmt(m_stmt, SQL_CLOSE);
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0)));
}

} // namespace
