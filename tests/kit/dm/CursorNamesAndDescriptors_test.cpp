// Cursor names and descriptors that the application allocates, through a real driver manager
// with the mock driver's canned queries ("SELECT NUMBERS n": id, name, amount; "SELECT ?, ..."
// answers each parameter as "<SQL type>:<text>"). Built with unixODBC and with iODBC (the
// odbc.ini files come from DriverManager_test.cpp's environment).

#include "MockSession.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>
#include <vector>

namespace {

#if KIT_DM_IODBC
using DmChar = char32_t;
#else
using DmChar = char16_t;
#endif

// ODBC declares even input strings as non-const SQLCHAR*, so the cast drops const. Pass the result
// only where the call reads the text: writing through it would modify a string literal.
SQLCHAR* Text(const char* text)
{
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

// Integer descriptor fields travel in the pointer argument itself, not behind it, so the value is
// cast and nothing is dereferenced.
SQLPOINTER Number(SQLLEN value)
{
    return reinterpret_cast<SQLPOINTER>(value);
}

// Reads only the first diagnostic record. The buffer holds five characters and a terminator and
// starts zeroed, so a handle without a record gives an empty string. Call it right after the
// failing call, because the next ODBC call on the same handle replaces its diagnostics.
std::string StateOf(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[512] = {};
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof(text), &length);
    return reinterpret_cast<char*>(state);
}

// Both suite names below are aliases of this one fixture, so a change here affects the cursor
// tests and the descriptor tests alike.
class Connected : public MockSession {
protected:
    // The caller frees the handle. EXPECT is used because gtest's ASSERT macros cannot return from
    // a function with a value, so after a failed allocation the test carries on with the handle it
    // got.
    SQLHSTMT NewStatement()
    {
        SQLHSTMT other = SQL_NULL_HSTMT;
        EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &other));
        return other;
    }

    // An explicit descriptor belongs to the connection, not to a statement, which is why several
    // statements can share it and why a failed allocation is diagnosed on dbc.
    SQLHDESC NewDescriptor()
    {
        SQLHDESC desc = SQL_NULL_HDESC;
        EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, dbc, &desc)) << StateOf(SQL_HANDLE_DBC, dbc);
        return desc;
    }

    // The attribute's value is itself a handle, so no buffer length is needed. Until an
    // application descriptor is attached, this gives the statement's implicit one.
    SQLHDESC InUse(SQLHSTMT statement, SQLINTEGER attribute)
    {
        SQLHDESC desc = SQL_NULL_HDESC;
        EXPECT_EQ(SQL_SUCCESS, SQLGetStmtAttr(statement, attribute, &desc, 0, nullptr));
        return desc;
    }

    // The current result's cells as text, row by row; the cursor closes after the last.
    std::vector<std::string> Cells(SQLHSTMT statement)
    {
        std::vector<std::string> cells;
        SQLSMALLINT columns = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(statement, &columns));
        // Anything but plain SQL_SUCCESS ends the loop, so an error shows up as missing cells
        // rather than as a failure here.
        while (SQLFetch(statement) == SQL_SUCCESS) {
            for (SQLUSMALLINT column = 1; column <= columns; ++column) {
                char text[64] = {};
                SQLLEN length = 0;
                EXPECT_EQ(SQL_SUCCESS, SQLGetData(statement, column, SQL_C_CHAR, text, sizeof(text), &length));
                cells.push_back(text);
            }
        }
        // The statement can be executed again only once its cursor is closed.
        SQLCloseCursor(statement);
        return cells;
    }
};

using CursorNames = Connected;

TEST_F(CursorNames, GeneratedThenSetNamesReadBackInBothForms)
{
    SQLCHAR name[32] = {};
    SQLSMALLINT length = 0;
    // iODBC refuses the question itself while the statement has neither a name nor a result
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(stmt, Text("SELECT NUMBERS 1"), SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, SQLGetCursorName(stmt, name, sizeof(name), &length)) << StateOf(SQL_HANDLE_STMT, stmt);
    // rfind with position 0 tests for a prefix: it gives 0 if the name starts with SQL_CUR and
    // npos otherwise.
    EXPECT_EQ(0u, std::string(reinterpret_cast<char*>(name)).rfind("SQL_CUR", 0)) << name;
    // A name cannot be set while the cursor is open; RefusedNames checks that this gives 24000.
    SQLCloseCursor(stmt);

    std::basic_string<DmChar> wide = {'r', 'e', 'p', 'o', 'r', 't', 0};
    ASSERT_EQ(SQL_SUCCESS, SQLSetCursorNameW(stmt, reinterpret_cast<SQLWCHAR*>(wide.data()), SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, SQLGetCursorName(stmt, name, sizeof(name), &length)) << StateOf(SQL_HANDLE_STMT, stmt);
    EXPECT_EQ("report", std::string(reinterpret_cast<char*>(name)));

    DmChar back[4] = {};
    // The buffer size counts characters, not bytes: 4 leaves room for "rep" and the terminator.
    // The length still reports the full name, 6 for "report", and the truncation turns the result
    // into SQL_SUCCESS_WITH_INFO.
    ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetCursorNameW(stmt, reinterpret_cast<SQLWCHAR*>(back), 4, &length));
    EXPECT_EQ((std::pair<std::basic_string<DmChar>, SQLSMALLINT>{{'r', 'e', 'p'}, 6}),
              std::make_pair(std::basic_string<DmChar>(back), length));
}

TEST_F(CursorNames, RefusedNames)
{
    // Cursor names must be unique within a connection, so the duplicate case needs a second
    // statement on the same dbc that already holds the name.
    SQLHSTMT other = NewStatement();
    ASSERT_EQ(SQL_SUCCESS, SQLSetCursorName(other, Text("taken"), SQL_NTS));
    const struct {
        const char* name;
        SQLSMALLINT length;
        const char* state;
    } cases[] = {
        {"SQLCUR1", SQL_NTS, "34000"}, {"SQL_CUR1", SQL_NTS, "34000"}, {"taken", SQL_NTS, "3C000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SQL_ERROR, SQLSetCursorName(stmt, Text(c.name), c.length)) << c.name;
        EXPECT_EQ(c.state, StateOf(SQL_HANDLE_STMT, stmt)) << c.name;
    }
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(stmt, Text("SELECT NUMBERS 2"), SQL_NTS));
    // The name itself is acceptable; the open cursor from the execution above is what gets it
    // refused.
    EXPECT_EQ(SQL_ERROR, SQLSetCursorName(stmt, Text("late"), SQL_NTS));
    EXPECT_EQ("24000", StateOf(SQL_HANDLE_STMT, stmt));
    SQLFreeHandle(SQL_HANDLE_STMT, other);
}

using ExplicitDescriptors = Connected;

TEST_F(ExplicitDescriptors, FetchIntoColumnsBoundThroughTheDescriptor)
{
    SQLHDESC ard = NewDescriptor();
    constexpr SQLULEN ROWS = 3;
    SQLINTEGER ids[ROWS] = {};
    SQLLEN idLengths[ROWS] = {};
    double amounts[ROWS] = {};
    // Record 0 is the descriptor header. An array size of 3 makes the single SQLFetch below fill
    // all three rows.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(ard, 0, SQL_DESC_ARRAY_SIZE, Number(ROWS), 0));
    // Record numbers are column numbers: id is 1 and amount is 3, while name, column 2, stays
    // unbound.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescRec(ard, 1, SQL_C_SLONG, 0, sizeof(SQLINTEGER), 0, 0, ids, idLengths, idLengths));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescRec(ard, 3, SQL_C_DOUBLE, 0, sizeof(double), 0, 0, amounts, nullptr, nullptr));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(stmt, SQL_ATTR_APP_ROW_DESC, ard, 0)) << StateOf(SQL_HANDLE_STMT, stmt);

    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(stmt, Text("SELECT NUMBERS 3"), SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt)) << StateOf(SQL_HANDLE_STMT, stmt);
    // The ids come first, then the amounts, each 1.5 times its id: 1, 2, 3 give 1.5, 3, 4.5.
    EXPECT_EQ((std::vector<double>{1, 2, 3, 1.5, 3, 4.5}),
              (std::vector<double>{double(ids[0]), double(ids[1]), double(ids[2]), amounts[0], amounts[1], amounts[2]}));
}

TEST_F(ExplicitDescriptors, OneRowDescriptorSharedByTwoStatements)
{
    SQLHDESC ard = NewDescriptor();
    SQLHSTMT other = NewStatement();
    SQLINTEGER id = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(stmt, SQL_ATTR_APP_ROW_DESC, ard, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(other, SQL_ATTR_APP_ROW_DESC, ard, 0));
    // SQLBindCol writes into whichever row descriptor is attached at that moment, so it must
    // follow the attachment; earlier, the binding would land in stmt's implicit descriptor and
    // other would not see it.
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, nullptr));  // seen by both

    std::vector<SQLINTEGER> seen;
    // Both statements fetch into the same id, so they run one after the other and each value is
    // saved before the next fetch.
    for (SQLHSTMT statement : {stmt, other}) {
        ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(statement, Text("SELECT NUMBERS 2"), SQL_NTS));
        while (SQLFetch(statement) == SQL_SUCCESS)
            seen.push_back(id);
        SQLCloseCursor(statement);
    }
    EXPECT_EQ((std::vector<SQLINTEGER>{1, 2, 1, 2}), seen);
    SQLFreeHandle(SQL_HANDLE_STMT, other);
}

TEST_F(ExplicitDescriptors, ParametersFromOneDescriptorThenFromItsCopy)
{
    SQLHDESC apd = NewDescriptor();
    SQLINTEGER first = 11;
    SQLINTEGER second = 22;
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(stmt, Text("SELECT ?"), SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(stmt, SQL_ATTR_APP_PARAM_DESC, apd, 0));
    // The C type and data address go into apd, attached just above, while the SQL type goes into
    // the statement's own implementation descriptor and so survives the later switch to the copy.
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &first, 0, nullptr));
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(stmt)) << StateOf(SQL_HANDLE_STMT, stmt);
    std::vector<std::string> cells = Cells(stmt);

    SQLHDESC copy = NewDescriptor();
    ASSERT_EQ(SQL_SUCCESS, SQLCopyDesc(apd, copy));
    // The copy still points at first. Redirecting only its data pointer makes the next execution
    // send 22 and leaves apd as it was.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(copy, 1, SQL_DESC_DATA_PTR, &second, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(stmt, SQL_ATTR_APP_PARAM_DESC, copy, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(stmt)) << StateOf(SQL_HANDLE_STMT, stmt);
    for (const std::string& cell : Cells(stmt))
        cells.push_back(cell);
    // SQL_INTEGER is 4, so the parameters 11 and 22 come back as "4:11" and "4:22".
    EXPECT_EQ((std::vector<std::string>{"4:11", "4:22"}), cells);
}

TEST_F(ExplicitDescriptors, FreeingOneRevertsItsStatements)
{
    const SQLHDESC implicitArd = InUse(stmt, SQL_ATTR_APP_ROW_DESC);
    SQLHDESC ard = NewDescriptor();
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(stmt, SQL_ATTR_APP_ROW_DESC, ard, 0));
    // Proves the attachment took effect; otherwise the final comparison would also hold if the
    // descriptor had never changed.
    ASSERT_EQ(ard, InUse(stmt, SQL_ATTR_APP_ROW_DESC));
    ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, ard));
    EXPECT_EQ(implicitArd, InUse(stmt, SQL_ATTR_APP_ROW_DESC));
}

TEST_F(ExplicitDescriptors, RefusedUses)
{
    SQLHSTMT other = NewStatement();
    // An implicit descriptor belongs to its own statement, so no other statement may adopt it.
    const SQLHDESC otherArd = InUse(other, SQL_ATTR_APP_ROW_DESC);
    EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(stmt, SQL_ATTR_APP_ROW_DESC, otherArd, 0));
    EXPECT_EQ("HY017", StateOf(SQL_HANDLE_STMT, stmt));
#if !KIT_DM_IODBC
    // iODBC answers these itself: IM001 for the implementation descriptors, and SQL_INVALID_HANDLE
    // for freeing an implicit one
    SQLHDESC explicitDesc = NewDescriptor();
    for (SQLINTEGER attribute : {SQL_ATTR_IMP_ROW_DESC, SQL_ATTR_IMP_PARAM_DESC}) {
        EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(stmt, attribute, explicitDesc, 0));
        EXPECT_EQ("HY017", StateOf(SQL_HANDLE_STMT, stmt)) << attribute;
    }
    // The refused free leaves the descriptor valid, so the diagnostic can be read from that same
    // handle.
    EXPECT_EQ(SQL_ERROR, SQLFreeHandle(SQL_HANDLE_DESC, otherArd));
    EXPECT_EQ("HY017", StateOf(SQL_HANDLE_DESC, otherArd));
#endif
    SQLFreeHandle(SQL_HANDLE_STMT, other);
}

} // namespace
