// The parameters of an INSERT are described with their target columns' sizes, so that an
// application binding by the description (pyodbc's fast executemany) buffers what the column
// holds rather than the type's maximum.

#include "OdbcSession.h"

namespace {

SQLCHAR* Text(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

struct Described {
    SQLSMALLINT type;
    SQLULEN size;
    SQLSMALLINT digits;
};

class ParameterDescriptions : public OdbcSession {};

TEST_F(ParameterDescriptions, InsertParametersTakeTheirColumnsSizes)
{
    Exec("create temp table sized (v varchar(50), n numeric(12,2), c char(3), t text)");
    struct Case {
        const char* text;
        std::vector<SQLULEN> sizes;
        std::vector<SQLSMALLINT> digits;
    };
    const Case cases[] = {
        {"insert into sized values (?, ?, ?, ?)", {50, 12, 3, 32000000}, {0, 2, 0, 0}},
        {"insert into sized (n, v) values (?, ?)", {12, 50}, {2, 0}},
        // Not a plain INSERT of markers: no column to take a size from.
        {"select v from sized where v = ?", {32000000}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(m_stmt, Text(c.text), SQL_NTS))) << State(m_stmt);
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            Described d{};
            SQLSMALLINT nullable = 0;
            ASSERT_TRUE(SQL_SUCCEEDED(SQLDescribeParam(m_stmt, static_cast<SQLUSMALLINT>(i + 1), &d.type, &d.size,
                                                       &d.digits, &nullable)))
                << State(m_stmt);
            EXPECT_EQ(c.sizes[i], d.size) << "parameter " << i + 1;
            EXPECT_EQ(c.digits[i], d.digits) << "parameter " << i + 1;
        }
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    }
}

}  // namespace
