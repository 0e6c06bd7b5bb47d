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

    std::string ColAttribute(SQLUSMALLINT column, SQLUSMALLINT field)
    {
        char text[128] = {};
        SQLSMALLINT length = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLColAttribute(m_stmt, column, field, text, sizeof text, &length, nullptr))
            << State(m_stmt);
        return text;
    }

    std::string DescriptorBaseName(SQLSMALLINT column)
    {
        SQLHDESC ird = SQL_NULL_HDESC;
        EXPECT_EQ(SQL_SUCCESS, SQLGetStmtAttr(m_stmt, SQL_ATTR_IMP_ROW_DESC, &ird, 0, nullptr));
        char text[128] = {};
        SQLINTEGER length = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLGetDescField(ird, column, SQL_DESC_BASE_COLUMN_NAME, text, sizeof text, &length))
            << State(SQL_HANDLE_DESC, ird);
        return text;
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

// Looking the name up needs the connection: while the rows of a large result are still arriving
// on it, the name cannot be known yet, and asking costs the rows nothing.
TEST_F(ColumnDescriptions, WhileARowsResultStillArrivesTheBaseColumnNameWaitsForIt)
{
    Exec("insert into " + m_table + " select g, 'name ' || g from generate_series(1, 20000) g");
    std::string query = "select t1_fid1 as fid1 from " + m_table;
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS)) << State(m_stmt);
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(m_stmt));
    EXPECT_EQ(ColAttribute(1, SQL_DESC_BASE_COLUMN_NAME), "");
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
    EXPECT_EQ(ColAttribute(1, SQL_DESC_BASE_COLUMN_NAME), "");
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(load)) << State(load);
    SQLFreeHandle(SQL_HANDLE_STMT, load);
    // turning autocommit on commits, and lets the fixture's drop take effect
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0)));
    std::string count = "select count(*) from " + m_table;
    EXPECT_EQ(Column(SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(count.data()), SQL_NTS), 1),
              std::vector<Cell>{Cell("6")});
}

} // namespace
