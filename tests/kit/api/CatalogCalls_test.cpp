// The catalog functions called directly on the kit with the mock driver behind it: how each
// one's arguments reach the data engine, and which arguments ODBC refuses.

#include "MockMetadataSource.h"
#include "KitSession.h"
#include "OdbcHeaders.h"
#include "WideChars.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Kit::DSIMetadataTableID;

// The narrow ODBC functions take non-const strings, so the cast lets literals be passed. Nothing
// may write through the result, as the literals are read-only. A null argument stays null.
SQLCHAR* Text(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// The restrictions as "tag=value" pairs in tag order.
std::string Restrictions(const KitMock::MetadataRequest& request)
{
    std::string text;
    // An empty value still gives a pair, such as "2=", so an argument given as "" can be told from
    // one left out, which gives no pair at all.
    for (const auto& [tag, value] : request.restrictions) {
        // The separator goes before each pair but the first: tag 1 with "public" and tag 2 with
        // "emp%" give "1=public;2=emp%".
        text += (text.empty() ? "" : ";") + std::to_string(tag) + "=" + value.GetAsUTF8();
    }
    return text;
}

class CatalogCalls : public KitSession {
protected:
    // The attribute is an integer that ODBC takes in the pointer argument itself, hence the
    // widening to SQLULEN before the cast. A failed ASSERT here leaves only this helper, not the
    // test that called it.
    void SetMetadataId(bool on)
    {
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_stmt, SQL_ATTR_METADATA_ID,
                                              reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on)), 0));
    }
};

// One row of the argument test. The call gets the statement as a parameter, so the lambdas need no
// capture, and the name serves only to tell rows apart in failure output.
struct ArgumentCase {
    const char* name;
    std::function<SQLRETURN(SQLHSTMT)> call;
    DSIMetadataTableID table;
    const char* restrictions;
};

// The number before each "=" is the tag of the restricted result column, so one kind of argument
// can appear under different tags: a table name is 2 for SQLColumns, 31 for SQLPrimaryKeys, and 31
// or 36 for the two sides of SQLForeignKeys.
TEST_F(CatalogCalls, ArgumentsBecomeRestrictionsOnTheColumnsTheyRestrict)
{
    // In the second row the length 2 cuts "dbx" to "db", the empty table name arrives as "2=", and
    // the null table type leaves no entry. Tag 73 carries the kind of special column, 1 for
    // SQL_BEST_ROWID and 2 for SQL_ROWVER, while scope and nullability add no restriction. The
    // listing rows expect another table id and no restrictions, even where the type "TABLE" was
    // passed.
    const ArgumentCase cases[] = {
        {"tables", [](SQLHSTMT s) { return SQLTables(s, nullptr, 0, Text("public"), SQL_NTS, Text("emp%"), SQL_NTS, Text("TABLE,VIEW"), SQL_NTS); },
         Kit::DSI_TABLES_METADATA, "1=public;2=emp%;3=TABLE,VIEW"},
        {"tables, lengths count", [](SQLHSTMT s) { return SQLTables(s, Text("dbx"), 2, Text("publicx"), 6, Text(""), 0, nullptr, 0); },
         Kit::DSI_TABLES_METADATA, "0=db;1=public;2="},
        {"columns", [](SQLHSTMT s) { return SQLColumns(s, Text("db"), SQL_NTS, Text("s"), SQL_NTS, Text("t"), SQL_NTS, Text("c_%"), SQL_NTS); },
         Kit::DSI_COLUMNS_METADATA, "0=db;1=s;2=t;10=c_%"},
        {"column privileges", [](SQLHSTMT s) { return SQLColumnPrivileges(s, nullptr, 0, nullptr, 0, Text("t"), SQL_NTS, Text("c"), SQL_NTS); },
         Kit::DSI_COLUMN_PRIVILEGES_METADATA, "2=t;10=c"},
        {"table privileges", [](SQLHSTMT s) { return SQLTablePrivileges(s, nullptr, 0, Text("s"), SQL_NTS, Text("t"), SQL_NTS); },
         Kit::DSI_TABLE_PRIVILEGES_METADATA, "1=s;2=t"},
        {"primary keys", [](SQLHSTMT s) { return SQLPrimaryKeys(s, Text("db"), SQL_NTS, Text("s"), SQL_NTS, Text("t"), SQL_NTS); },
         Kit::DSI_PRIMARY_KEYS_METADATA, "29=db;30=s;31=t"},
        {"foreign keys", [](SQLHSTMT s) { return SQLForeignKeys(s, nullptr, 0, Text("ps"), SQL_NTS, Text("pt"), SQL_NTS, nullptr, 0, Text("fs"), SQL_NTS, Text("ft"), SQL_NTS); },
         Kit::DSI_FOREIGN_KEYS_METADATA, "30=ps;31=pt;35=fs;36=ft"},
        {"foreign keys of one side", [](SQLHSTMT s) { return SQLForeignKeys(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, Text("ft"), SQL_NTS); },
         Kit::DSI_FOREIGN_KEYS_METADATA, "36=ft"},
        {"special columns", [](SQLHSTMT s) { return SQLSpecialColumns(s, SQL_BEST_ROWID, nullptr, 0, Text("s"), SQL_NTS, Text("t"), SQL_NTS, SQL_SCOPE_SESSION, SQL_NULLABLE); },
         Kit::DSI_SPECIAL_COLUMNS_METADATA, "1=s;2=t;73=1"},
        {"row-version columns", [](SQLHSTMT s) { return SQLSpecialColumns(s, SQL_ROWVER, nullptr, 0, nullptr, 0, Text("t"), SQL_NTS, SQL_SCOPE_CURROW, SQL_NO_NULLS); },
         Kit::DSI_SPECIAL_COLUMNS_METADATA, "2=t;73=2"},
        {"statistics", [](SQLHSTMT s) { return SQLStatistics(s, nullptr, 0, nullptr, 0, Text("t"), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK); },
         Kit::DSI_STATISTICS_METADATA, "2=t"},
        {"procedures", [](SQLHSTMT s) { return SQLProcedures(s, nullptr, 0, Text("s"), SQL_NTS, Text("p%"), SQL_NTS); },
         Kit::DSI_PROCEDURES_METADATA, "1=s;5=p%"},
        {"procedure columns", [](SQLHSTMT s) { return SQLProcedureColumns(s, nullptr, 0, Text("s"), SQL_NTS, Text("p"), SQL_NTS, Text("a"), SQL_NTS); },
         Kit::DSI_PROCEDURE_COLUMNS_METADATA, "1=s;5=p;10=a"},
        {"type info, one type", [](SQLHSTMT s) { return SQLGetTypeInfo(s, SQL_TYPE_TIMESTAMP); },
         Kit::DSI_TYPE_INFO_METADATA, "15=93"},
        {"type info, all types", [](SQLHSTMT s) { return SQLGetTypeInfo(s, SQL_ALL_TYPES); },
         Kit::DSI_TYPE_INFO_METADATA, ""},
        {"catalog listing", [](SQLHSTMT s) { return SQLTables(s, Text(SQL_ALL_CATALOGS), SQL_NTS, Text(""), 0, Text(""), 0, nullptr, 0); },
         Kit::DSI_CATALOG_ONLY_METADATA, ""},
        {"schema listing", [](SQLHSTMT s) { return SQLTables(s, Text(""), 0, Text(SQL_ALL_SCHEMAS), SQL_NTS, Text(""), 0, Text("TABLE"), SQL_NTS); },
         Kit::DSI_SCHEMA_ONLY_METADATA, ""},
        {"table type listing", [](SQLHSTMT s) { return SQLTables(s, Text(""), 0, Text(""), 0, Text(""), 0, Text(SQL_ALL_TABLE_TYPES), SQL_NTS); },
         Kit::DSI_TABLETYPE_ONLY_METADATA, ""},
        // a listing needs empty strings, not missing arguments, in the other names
        {"schema pattern with no names", [](SQLHSTMT s) { return SQLTables(s, nullptr, 0, Text("%"), SQL_NTS, nullptr, 0, nullptr, 0); },
         Kit::DSI_TABLES_METADATA, "1=%"},
        // but a driver without catalogs has no catalog name to ask for
        {"schema listing, no catalog name", [](SQLHSTMT s) { return SQLTables(s, nullptr, 0, Text(SQL_ALL_SCHEMAS), SQL_NTS, Text(""), 0, nullptr, 0); },
         Kit::DSI_SCHEMA_ONLY_METADATA, ""},
        {"table type listing, no catalog name", [](SQLHSTMT s) { return SQLTables(s, nullptr, 0, Text(""), 0, Text(""), 0, Text(SQL_ALL_TABLE_TYPES), SQL_NTS); },
         Kit::DSI_TABLETYPE_ONLY_METADATA, ""},
    };
    for (const ArgumentCase& c : cases) {
        // The rows share the assertions below, so without the trace a failure would not say which
        // row it came from.
        SCOPED_TRACE(c.name);
        // This must stop the test on failure, or the request read next could be one left by an
        // earlier row.
        ASSERT_EQ(SQL_SUCCESS, c.call(m_stmt)) << State(m_stmt);
        const KitMock::MetadataRequest request = KitMock::LastMetadataRequest();
        EXPECT_EQ(request.tableId, c.table);
        EXPECT_EQ(Restrictions(request), c.restrictions);
        // The expected values are a single backslash and a single double quote. They are the same
        // for every row, listings included.
        EXPECT_EQ(request.escapeCharacter.GetAsUTF8(), "\\");
        EXPECT_EQ(request.identifierQuote.GetAsUTF8(), "\"");
        // SQL_ATTR_METADATA_ID is off by default, so names are not taken as identifiers unless a
        // test turns it on.
        EXPECT_FALSE(request.filterAsIdentifier);
        // A successful catalog call leaves a cursor open on the statement. Without this the next
        // row would be refused with state 24000.
        EXPECT_EQ(SQL_SUCCESS, SQLCloseCursor(m_stmt));
    }
}

// The same text goes through the wide entry point twice, once ended by a terminator and once cut
// by a length.
TEST_F(CatalogCalls, WideArgumentsArriveAsTheSameText)
{
    const std::string name = "t\xC3\xBC\xE2\x82\xAC";  // t, U+00FC, U+20AC
    auto wide = Kit::Utf8ToWideBytes(name);
    // SQL_NTS needs a terminator of a whole wide unit, so as many zero bytes are appended as the
    // unit is wide; a single zero byte would not end the string.
    wide.append(Kit::WideUnitBytes(), 0);
    auto* text = reinterpret_cast<SQLWCHAR*>(wide.data());
    // Both arguments point to the same buffer. The length 2 counts wide characters, not bytes, so
    // the column name is the first two characters, "t" and U+00FC, which make three bytes in
    // UTF-8.
    ASSERT_EQ(SQL_SUCCESS, SQLColumnsW(m_stmt, nullptr, 0, nullptr, 0, text, SQL_NTS, text, 2));
    EXPECT_EQ(Restrictions(KitMock::LastMetadataRequest()), "2=" + name + ";10=t\xC3\xBC");
}

// Turning the attribute on changes two things: the request is marked as holding identifiers, and a
// name that could be left out before is now refused when null.
TEST_F(CatalogCalls, MetadataIdMakesNamesIdentifiersThatMustBeGiven)
{
    SetMetadataId(true);
    ASSERT_EQ(SQL_SUCCESS, SQLTables(m_stmt, Text("db"), SQL_NTS, Text("s"), SQL_NTS, Text("t"), SQL_NTS, nullptr, 0));
    EXPECT_TRUE(KitMock::LastMetadataRequest().filterAsIdentifier);
    ASSERT_EQ(SQL_SUCCESS, SQLCloseCursor(m_stmt));

    // Each call leaves out one name: schema, column, procedure and foreign table in turn. The
    // catalog is given each time, so it can't be the cause. The table type is not such a name: the
    // accepted call above also passes null for it.
    const std::function<SQLRETURN(SQLHSTMT)> refused[] = {
        [](SQLHSTMT s) { return SQLTables(s, Text("db"), SQL_NTS, nullptr, 0, Text("t"), SQL_NTS, nullptr, 0); },
        [](SQLHSTMT s) { return SQLColumns(s, Text("db"), SQL_NTS, Text("s"), SQL_NTS, Text("t"), SQL_NTS, nullptr, 0); },
        [](SQLHSTMT s) { return SQLProcedures(s, Text("db"), SQL_NTS, Text("s"), SQL_NTS, nullptr, 0); },
        [](SQLHSTMT s) { return SQLForeignKeys(s, Text("db"), SQL_NTS, Text("s"), SQL_NTS, Text("t"), SQL_NTS, Text("db"), SQL_NTS, Text("s"), SQL_NTS, nullptr, 0); },
    };
    for (const auto& call : refused) {
        EXPECT_EQ(SQL_ERROR, call(m_stmt));
        EXPECT_EQ("HY009", State(m_stmt));
    }
    // the mock has no catalogs, so the catalog may still be left out
    EXPECT_EQ(SQL_SUCCESS, SQLTables(m_stmt, nullptr, 0, Text("s"), SQL_NTS, Text("t"), SQL_NTS, nullptr, 0));
}

// The metadata attribute stays off here, so the HY009 rows show arguments that are required in any
// case.
TEST_F(CatalogCalls, InvalidArgumentsAreRefusedWithTheirStates)
{
    // The foreign key row gives both schemas but neither table, which is not enough. The length -5
    // is neither a count nor SQL_NTS. The bad options lie just past their ranges: for example,
    // scopes run from 0 to 2, so 3 gives HY098, and nullability is 0 or 1, so 2 gives HY099.
    const struct {
        std::function<SQLRETURN(SQLHSTMT)> call;
        const char* state;
    } cases[] = {
        {[](SQLHSTMT s) { return SQLPrimaryKeys(s, nullptr, 0, Text("s"), SQL_NTS, nullptr, 0); }, "HY009"},
        {[](SQLHSTMT s) { return SQLStatistics(s, nullptr, 0, nullptr, 0, nullptr, 0, SQL_INDEX_ALL, SQL_QUICK); }, "HY009"},
        {[](SQLHSTMT s) { return SQLSpecialColumns(s, SQL_ROWVER, nullptr, 0, nullptr, 0, nullptr, 0, SQL_SCOPE_CURROW, SQL_NO_NULLS); }, "HY009"},
        {[](SQLHSTMT s) { return SQLColumnPrivileges(s, nullptr, 0, nullptr, 0, nullptr, 0, Text("c"), SQL_NTS); }, "HY009"},
        {[](SQLHSTMT s) { return SQLForeignKeys(s, nullptr, 0, Text("s"), SQL_NTS, nullptr, 0, nullptr, 0, Text("s"), SQL_NTS, nullptr, 0); }, "HY009"},
        {[](SQLHSTMT s) { return SQLTables(s, nullptr, 0, Text("s"), -5, nullptr, 0, nullptr, 0); }, "HY090"},
        {[](SQLHSTMT s) { return SQLSpecialColumns(s, 3, nullptr, 0, nullptr, 0, Text("t"), SQL_NTS, SQL_SCOPE_CURROW, SQL_NO_NULLS); }, "HY097"},
        {[](SQLHSTMT s) { return SQLSpecialColumns(s, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, Text("t"), SQL_NTS, 3, SQL_NO_NULLS); }, "HY098"},
        {[](SQLHSTMT s) { return SQLSpecialColumns(s, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, Text("t"), SQL_NTS, SQL_SCOPE_CURROW, 2); }, "HY099"},
        {[](SQLHSTMT s) { return SQLStatistics(s, nullptr, 0, nullptr, 0, Text("t"), SQL_NTS, 2, SQL_QUICK); }, "HY100"},
        {[](SQLHSTMT s) { return SQLStatistics(s, nullptr, 0, nullptr, 0, Text("t"), SQL_NTS, SQL_INDEX_UNIQUE, 2); }, "HY101"},
        {[](SQLHSTMT s) { return SQLGetTypeInfo(s, 4711); }, "HY004"},
    };
    for (const auto& c : cases) {
        // The check does not stop the loop, so one wrong row still lets the others run. No close
        // is needed between rows because a refused call leaves no cursor.
        EXPECT_EQ(SQL_ERROR, c.call(m_stmt)) << c.state;
        EXPECT_EQ(c.state, State(m_stmt));
    }
    // nothing was opened by a refused call
    EXPECT_EQ(SQL_ERROR, SQLCloseCursor(m_stmt));
    // State 24000 means that there was no cursor to close, which confirms that none of the refused
    // calls left one open.
    EXPECT_EQ("24000", State(m_stmt));
}

TEST_F(CatalogCalls, ACatalogResultIsTheOpenCursorUntilClosed)
{
    ASSERT_EQ(SQL_SUCCESS, SQLGetTypeInfo(m_stmt, SQL_ALL_TYPES));
    // Null for every argument is valid, as the same call succeeds below once the cursor is closed.
    // The open result is therefore the only reason for the refusal.
    EXPECT_EQ(SQL_ERROR, SQLTables(m_stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
    EXPECT_EQ("24000", State(m_stmt));
    // SQL_CLOSE drops the cursor but keeps the statement handle, so it can be used again at once.
    ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
    ASSERT_EQ(SQL_SUCCESS, SQLTables(m_stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
    // freeing the statement with its cursor open releases the result
}

}  // namespace
