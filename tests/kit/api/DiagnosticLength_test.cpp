// A diagnostic longer than a 16-bit length can say (the mock repeats the 40,000-character text
// it does not know): the length is capped, the text truncated with SQL_SUCCESS_WITH_INFO, and
// no length ever wraps negative.

#include "KitSession.h"

#include <climits>
#include <vector>

namespace {

class LongDiagnostic : public KitSession {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(KitSession::SetUp());
        std::string sql(40000, 'x');
        ASSERT_EQ(SQL_ERROR, SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
    }
};

TEST_F(LongDiagnostic, RecordLengthIsCappedAndTheTextTruncated)
{
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024];
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
              SQLGetDiagRec(SQL_HANDLE_STMT, m_stmt, 1, state, &native, text, sizeof text, &length));
    EXPECT_EQ(SHRT_MAX, length);
    EXPECT_EQ(sizeof text - 1, std::string(reinterpret_cast<char*>(text)).size());
    EXPECT_STREQ("42000", reinterpret_cast<char*>(state));

    std::vector<SQLWCHAR> wide(SHRT_MAX, SQLWCHAR('?'));
    SQLWCHAR wideState[6] = {};
    length = 0;
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
              SQLGetDiagRecW(SQL_HANDLE_STMT, m_stmt, 1, wideState, &native, wide.data(), SHRT_MAX, &length));
    EXPECT_EQ(SHRT_MAX, length);
    EXPECT_EQ(SQLWCHAR(0), wide.back());
    EXPECT_EQ(SQLWCHAR('x'), wide[wide.size() - 2]);
}

TEST_F(LongDiagnostic, MessageFieldLengthIsCapped)
{
    SQLCHAR text[64];
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
              SQLGetDiagField(SQL_HANDLE_STMT, m_stmt, 1, SQL_DIAG_MESSAGE_TEXT, text, sizeof text, &length));
    EXPECT_EQ(SHRT_MAX, length);
}

} // namespace
