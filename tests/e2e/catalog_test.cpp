// The catalog functions and the data source's descriptions through the ODBC API, on a schema
// of its own with keys, an index, a mixed-case name and names holding "_" and "%".

#include "OdbcSession.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <unistd.h>

namespace {

// The ODBC functions take SQLCHAR* even for input, hence the const_cast. The pointer leads into
// the caller's string, so that string must outlive the call; a temporary built in the argument
// list does, since it lives to the end of the full expression.
SQLCHAR* Text(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

// A catalog result can name a table in several rows, one for each column or privilege. std::unique
// drops only neighbouring duplicates, so the sort comes first. The order is by bytes: expected
// lists must be written "Parent", "a%b", "a_b", "axb".
std::vector<Cell> SortedUnique(std::vector<Cell> cells)
{
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    return cells;
}

class Catalog : public OdbcSession {
protected:
    void SetUp() override
    {
        // A fatal failure or a skip in the base SetUp returns only from that function. Without
        // this check and the next, Exec would go on with handles that were never allocated.
        ASSERT_NO_FATAL_FAILURE(OdbcSession::SetUp());
        if (IsSkipped()) return;
        const std::string s = m_schema;
        Exec("create schema " + s);
        Exec("create table " + s + ".\"Parent\" (\"Id\" int primary key, code varchar(10) not null unique)");
        // The three names a_b, axb and a%b are the trap for wildcards: taken as a pattern, either
        // "a_b" or "a%b" matches all three, taken as a name just one.
        Exec("create table " + s + ".a_b (id int primary key, parent int references " + s + ".\"Parent\")");
        Exec("create table " + s + ".axb (id int primary key, parent int references " + s + ".\"Parent\")");
        Exec("create table " + s + ".\"a%b\" (id int primary key)");
        Exec("create index a_b_parent on " + s + ".a_b (parent)");
    }

    void TearDown() override
    {
        // Must run before the base TearDown, which frees the statement Exec uses and disconnects.
        // The next test in this process creates a schema of the same name, so the drop has to
        // succeed.
        if (m_connected) Exec("drop schema " + m_schema + " cascade");
        OdbcSession::TearDown();
    }

    // The names of the tables a catalog call found, from the column that holds them.
    std::vector<Cell> Tables(const std::function<SQLRETURN(SQLHSTMT, const std::string&)>& call,
                             SQLUSMALLINT tableColumn)
    {
        // Column checks the call's return code and closes the cursor through Rows, so a loop can
        // make its next call on the same statement.
        return SortedUnique(Column(call(m_stmt, m_schema), tableColumn));
    }

    // The process id keeps test programs running at once on one server apart.
    const std::string m_schema = "cat_" + std::to_string(getpid());
};

TEST_F(Catalog, AnEmptyTableTypeListMeansEveryType)
{
    // The schema holds no view, so adding 'VIEW' to the list finds no further table.
    for (const char* types : {"", "TABLE", "'TABLE', 'VIEW'"}) {
        EXPECT_EQ(Tables([&](SQLHSTMT s, const std::string& schema) {
                      return SQLTables(s, nullptr, 0, Text(schema), SQL_NTS, Text("%"), SQL_NTS, Text(types), SQL_NTS);
                  }, 3),
                  (std::vector<Cell>{"Parent", "a%b", "a_b", "axb"}))
            << types;
    }
}

// Pattern value arguments keep their wildcards; ordinary arguments match only the name written.
TEST_F(Catalog, OrdinaryArgumentsMatchOnlyTheNameAsWritten)
{
    using Call = std::function<SQLRETURN(SQLHSTMT, const std::string&)>;
    // tableColumn is the 1-based result column with the table's name: 3 in most results, 7
    // (FKTABLE_NAME) for SQLForeignKeys.
    const struct {
        const char* function;
        Call call;
        SQLUSMALLINT tableColumn;
        std::vector<Cell> tables;
    } cases[] = {
        {"SQLColumns (patterns)", [](SQLHSTMT s, const std::string& schema) {
             return SQLColumns(s, nullptr, 0, Text(schema), SQL_NTS, Text("a_b"), SQL_NTS, Text("id"), SQL_NTS);
         }, 3, {"a%b", "a_b", "axb"}},
        {"SQLPrimaryKeys", [](SQLHSTMT s, const std::string& schema) {
             return SQLPrimaryKeys(s, nullptr, 0, Text(schema), SQL_NTS, Text("a_b"), SQL_NTS);
         }, 3, {"a_b"}},
        {"SQLPrimaryKeys", [](SQLHSTMT s, const std::string& schema) {
             return SQLPrimaryKeys(s, nullptr, 0, Text(schema), SQL_NTS, Text("a%b"), SQL_NTS);
         }, 3, {"a%b"}},
        {"SQLForeignKeys", [](SQLHSTMT s, const std::string& schema) {
             // The primary key side is left open. As a pattern "a_b" would also bring axb, which
             // references Parent as well.
             return SQLForeignKeys(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, Text(schema), SQL_NTS,
                                   Text("a_b"), SQL_NTS);
         }, 7, {"a_b"}},
        {"SQLForeignKeys by schema", [](SQLHSTMT s, const std::string& schema) {
             // For a schema cat_123 this passes "cat%", which would find it as a pattern. As an
             // ordinary argument it names no schema, so no rows are expected although two tables
             // reference Parent.
             return SQLForeignKeys(s, nullptr, 0, Text(schema.substr(0, 3) + "%"), SQL_NTS, Text("Parent"), SQL_NTS,
                                   nullptr, 0, nullptr, 0, nullptr, 0);
         }, 7, {}},
        {"SQLColumnPrivileges", [](SQLHSTMT s, const std::string& schema) {
             // Only the column name is a pattern here: "i_" finds id, while "a_b" must still match
             // just itself.
             return SQLColumnPrivileges(s, nullptr, 0, Text(schema), SQL_NTS, Text("a_b"), SQL_NTS, Text("i_"),
                                        SQL_NTS);
         }, 3, {"a_b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tables(c.call, c.tableColumn), c.tables) << c.function;
    }
    // SQLSpecialColumns names no table: a pattern would find the keys of a_b, axb and a%b
    EXPECT_EQ(Column(SQLSpecialColumns(m_stmt, SQL_BEST_ROWID, nullptr, 0, Text(m_schema), SQL_NTS, Text("a_b"),
                                       SQL_NTS, SQL_SCOPE_SESSION, SQL_NULLABLE),
                     2),
              std::vector<Cell>{"id"});
}

// With SQL_ATTR_METADATA_ID every name is an identifier: no wildcards; quoted, as written;
// unquoted, upper-cased, which finds the name whatever its case on this case-insensitive server.
TEST_F(Catalog, MetadataIdTakesNamesAsIdentifiers)
{
    // This covers the schema argument too: cat_123 is then upper-cased and still found. The
    // setting ends with the statement, which TearDown frees.
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLSetStmtAttr(m_stmt, SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(SQL_TRUE), 0)));
    const struct {
        const char* table;
        std::vector<Cell> found;
    } cases[] = {
        {"a_b", {"a_b"}},
        {"\"a%b\"", {"a%b"}},
        {"\"Parent\"", {"Parent"}},
        {"parent  ", {"Parent"}},
        {"\"a_\"", {}},
    };
    // SQLTables normally takes the table name as a pattern, so a plain a_b finding only itself
    // shows that the attribute took effect.
    for (const auto& c : cases) {
        EXPECT_EQ(Tables([&](SQLHSTMT s, const std::string& schema) {
                      return SQLTables(s, nullptr, 0, Text(schema), SQL_NTS, Text(c.table), SQL_NTS, nullptr, 0);
                  }, 3),
                  c.found)
            << c.table;
    }
}

TEST_F(Catalog, ForeignKeysAreNotDeferrable)
{
    ASSERT_TRUE(SQL_SUCCEEDED(SQLForeignKeys(m_stmt, nullptr, 0, Text(m_schema), SQL_NTS, Text("Parent"), SQL_NTS,
                                             nullptr, 0, nullptr, 0, nullptr, 0)));
    const auto rows = Rows();
    // One row each for a_b and axb, whose single-column keys reference Parent.
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        EXPECT_EQ(row[3], Cell("Id"));  // PKCOLUMN_NAME
        // Cells are indexed from 0, so this is result column 14, DEFERRABILITY, compared as text
        // because Rows reads every cell as text.
        EXPECT_EQ(row[13], Cell(std::to_string(SQL_NOT_DEFERRABLE)));
    }
}

TEST_F(Catalog, OnlyTheBestRowIdHasSpecialColumns)
{
    // Parent also has the unique, not null column code, but only its primary key is expected.
    EXPECT_EQ(Column(SQLSpecialColumns(m_stmt, SQL_BEST_ROWID, nullptr, 0, Text(m_schema), SQL_NTS, Text("Parent"),
                                       SQL_NTS, SQL_SCOPE_SESSION, SQL_NULLABLE),
                     2),
              std::vector<Cell>{"Id"});
    EXPECT_EQ(Column(SQLSpecialColumns(m_stmt, SQL_ROWVER, nullptr, 0, Text(m_schema), SQL_NTS, Text("Parent"),
                                       SQL_NTS, SQL_SCOPE_SESSION, SQL_NULLABLE),
                     2),
              std::vector<Cell>{});
}

// Ordered by DATA_TYPE, then the closest mapping first; NUM_PREC_RADIX 10 for the numeric types
// (their sizes are decimal digits), NULL for the others.
TEST_F(Catalog, TypeInfoIsOrderedByDataTypeWithTheRadixOfNumericTypes)
{
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetTypeInfo(m_stmt, SQL_ALL_TYPES)));
    std::vector<std::vector<Cell>> types;
    // The rows stay in the order they arrive, since that order is under test.
    for (const auto& row : Rows()) types.push_back({row[0], row[1], row[17]});  // NUM_PREC_RADIX
    // An empty {} stands for NULL, not for an empty text.
    const std::vector<std::vector<Cell>> expected = {
        {"VARCHAR", "-9", {}},
        {"CHAR", "-8", {}},
        {"boolean", "-7", {}},
        {"int", "-5", "10"},
        {"long varbinary", "-4", {}},
        {"varbinary", "-3", {}},
        {"binary", "-2", {}},
        {"long varchar", "-1", {}},
        {"numeric", "2", "10"},
        {"float", "8", "10"},
        {"date", "91", {}},
        {"time", "92", {}},
        {"timetz", "92", {}},
        {"timestamp", "93", {}},
        {"timestamptz", "93", {}},
        {"interval year to month", "107", {}},
        {"interval day to second", "110", {}},
    };
    EXPECT_EQ(types, expected);
}

TEST_F(Catalog, StatisticsHaveNoRows)
{
    // The table has a primary key and an index, yet the call must succeed with an empty result.
    EXPECT_EQ(Column(SQLStatistics(m_stmt, nullptr, 0, Text(m_schema), SQL_NTS, Text("a_b"), SQL_NTS, SQL_INDEX_ALL,
                                   SQL_QUICK),
                     3),
              std::vector<Cell>{});
}

// A table made of every type SQLGetTypeInfo offers, by its TYPE_NAME and CREATE_PARAMS: the
// server takes each name, and SQLColumns, the result's SQL_DESC_TYPE_NAME and SQLGetTypeInfo
// all call a column's type by the same name.
TEST_F(Catalog, TypeNamesAreTheDataSourcesEverywhere)
{
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetTypeInfo(m_stmt, SQL_ALL_TYPES)));
    // Keyed by the CREATE_PARAMS text. A wording not listed here makes at() throw, which fails the
    // test.
    const std::map<std::string, std::string> parameters = {{"max length", "(10)"}, {"precision,scale", "(10,2)"}};
    std::vector<Cell> offered;
    std::string columns;
    for (const auto& row : Rows()) {
        offered.push_back(row[0]);
        // The name is pushed first, so numbering starts at 1: "VARCHAR" with "max length" as first
        // row gives "c1 VARCHAR(10)", and "boolean" without parameters as third adds ", c3
        // boolean".
        columns += (columns.empty() ? "c" : ", c") + std::to_string(offered.size()) + " " + *row[0] +
                   (row[5] ? parameters.at(*row[5]) : "");
    }
    ASSERT_NO_FATAL_FAILURE(Exec("create table " + m_schema + ".every_type (" + columns + ")"));

    // Compared position by position, so SQLColumns must list the columns in table order.
    EXPECT_EQ(Column(SQLColumns(m_stmt, nullptr, 0, Text(m_schema), SQL_NTS, Text("every_type"), SQL_NTS, nullptr, 0),
                     6),
              offered);
    std::string select = "select * from " + m_schema + ".every_type";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(m_stmt, Text(select), SQL_NTS)));
    std::vector<Cell> described;
    for (SQLUSMALLINT column = 1; column <= offered.size(); ++column) {
        char name[128] = {};
        // The return code is not checked: a failed call leaves the zeroed buffer empty, which
        // shows as a mismatch below.
        SQLColAttribute(m_stmt, column, SQL_DESC_TYPE_NAME, name, sizeof name, nullptr, nullptr);
        described.emplace_back(name);
    }
    // The select's cursor is still open, and the drop in TearDown runs on this same statement.
    SQLFreeStmt(m_stmt, SQL_CLOSE);
    EXPECT_EQ(described, offered);
}

TEST_F(OdbcSession, InformationOnTheConnection)
{
    SQLUINTEGER conformance = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetInfo(m_dbc, SQL_ODBC_INTERFACE_CONFORMANCE, &conformance, 0, nullptr)));
    EXPECT_EQ(conformance, static_cast<SQLUINTEGER>(SQL_OIC_CORE));
    char database[64] = {};
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetInfo(m_dbc, SQL_DATABASE_NAME, database, sizeof database, nullptr)));
    // The Database setting of the connection string in OdbcSession::SetUp.
    EXPECT_STREQ(database, "kestova");
}

// An application probing for an attribute is no failure of the driver's: the connection's log
// has a warning line for it, never an error line.
TEST_F(OdbcSession, AnUnknownAttributeIsAWarningInTheConnectionsLog)
{
    const SQLINTEGER unknown = 98765;
    EXPECT_EQ(SQLSetStmtAttr(m_stmt, unknown, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(State(SQL_HANDLE_STMT, m_stmt), "HY092");
    std::vector<std::string> lines;
    for (const auto& file : std::filesystem::directory_iterator(OdbcFolder().Path())) {
        // rfind from position 0 tests for a prefix, which leaves out the ini files in the same
        // folder.
        if (file.path().filename().string().rfind("kestova_odbc_conn_", 0) != 0) continue;
        std::ifstream log(file.path());
        for (std::string line; std::getline(log, line);) {
            if (line.find("Invalid attribute/option identifier") != std::string::npos) lines.push_back(line);
        }
    }
    // The folder gathers the logs of every connection of the program, so another test that
    // provokes this message earlier in the run would raise the count. The log is read with the
    // connection still open, so the line must already be in the file.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" WARNING "), std::string::npos) << lines[0];
}

}  // namespace
