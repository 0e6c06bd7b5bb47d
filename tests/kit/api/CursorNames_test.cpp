// Cursor names through the kit's entry points: generated names, names the application sets,
// and the names and states the kit refuses.

#include "KitSession.h"
#include "OdbcHeaders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A null name passes through unchanged, which the HY009 case relies on.
SQLCHAR* Text(const char* text)
{
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

class CursorNames : public KitSession {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp leaves only that function. This wrapper stops here
        // too, before a handle is allocated on a connection that may not exist.
        ASSERT_NO_FATAL_FAILURE(KitSession::SetUp());
        // The second statement shares the connection, because names must differ within one
        // connection.
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_other));
    }

    std::string NameOf(SQLHSTMT stmt)
    {
        SQLCHAR name[64] = {};
        SQLSMALLINT length = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLGetCursorName(stmt, name, sizeof(name), &length));
        return reinterpret_cast<char*>(name);
    }

    SQLHSTMT m_other = SQL_NULL_HSTMT;
};

TEST_F(CursorNames, GeneratedNamesAreStableAndUniqueOnTheConnection)
{
    const std::string first = NameOf(m_stmt);
    // Searching back from position 0 can match only at the start, so 0 means that the name has
    // this prefix.
    EXPECT_EQ(0u, first.rfind("SQL_CUR", 0)) << first;
    EXPECT_EQ(first, NameOf(m_stmt));
    EXPECT_NE(first, NameOf(m_other));
}

TEST_F(CursorNames, SetNameReadsBackWholeOrTruncated)
{
    ASSERT_EQ(SQL_SUCCESS, SQLSetCursorName(m_stmt, Text("orders_cursor"), 6));  // the length counts
    EXPECT_EQ("orders", NameOf(m_stmt));
    ASSERT_EQ(SQL_SUCCESS, SQLSetCursorName(m_stmt, Text("orders_cursor"), SQL_NTS));

    SQLCHAR small[5] = {};
    SQLSMALLINT length = 0;
    // Five bytes hold four characters and the terminator, so "orde" comes back, while the length
    // reports all 13 characters of the name.
    ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetCursorName(m_stmt, small, sizeof(small), &length));
    EXPECT_EQ("01004", State(m_stmt));
    EXPECT_EQ((std::pair<std::string, SQLSMALLINT>{"orde", 13}),
              std::make_pair(std::string(reinterpret_cast<char*>(small)), length));
    EXPECT_EQ(SQL_ERROR, SQLGetCursorName(m_stmt, small, -1, &length));
    EXPECT_EQ("HY090", State(m_stmt));
}

TEST_F(CursorNames, RefusedNames)
{
    ASSERT_EQ(SQL_SUCCESS, SQLSetCursorName(m_other, Text("taken"), SQL_NTS));
    // Both generated-style prefixes are reserved, with or without the underscore. The length -7 is
    // neither a count nor SQL_NTS.
    const struct {
        const char* name;
        SQLSMALLINT length;
        const char* state;
    } cases[] = {
        {"SQLCUR1", SQL_NTS, "34000"},  {"SQL_CUR1", SQL_NTS, "34000"}, {"", SQL_NTS, "34000"},
        {"taken", SQL_NTS, "3C000"},    {"fine", -7, "HY090"},          {nullptr, SQL_NTS, "HY009"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SQL_ERROR, SQLSetCursorName(m_stmt, Text(c.name), c.length)) << (c.name ? c.name : "null");
        EXPECT_EQ(c.state, State(m_stmt)) << (c.name ? c.name : "null");
    }
}

TEST_F(CursorNames, AFreedStatementsNameIsFreeAgain)
{
    ASSERT_EQ(SQL_SUCCESS, SQLSetCursorName(m_other, Text("shared"), SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, m_other));
    // This would fail with 3C000, as for "taken" above, if the freed statement still held the
    // name.
    EXPECT_EQ(SQL_SUCCESS, SQLSetCursorName(m_stmt, Text("shared"), SQL_NTS));
}

// The same name is refused and then accepted, so the open cursor alone is the reason.
TEST_F(CursorNames, NoNewNameWhileACursorIsOpen)
{
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(m_stmt, Text("SELECT NUMBERS 3"), SQL_NTS));
    EXPECT_EQ(SQL_ERROR, SQLSetCursorName(m_stmt, Text("late"), SQL_NTS));
    EXPECT_EQ("24000", State(m_stmt));
    ASSERT_EQ(SQL_SUCCESS, SQLCloseCursor(m_stmt));
    EXPECT_EQ(SQL_SUCCESS, SQLSetCursorName(m_stmt, Text("late"), SQL_NTS));
}

} // namespace
