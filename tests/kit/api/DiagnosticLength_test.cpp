// A diagnostic longer than a 16-bit length can say (the mock repeats the 40,000-byte text it does
// not know): the message is cut at a character and marked, so that its length + 1, which
// applications allocate in a signed 16-bit count, still fits, narrow and wide.

#include "KitSession.h"

#include <climits>
#include <string>
#include <vector>

namespace {

const std::string kEuro = "\xE2\x82\xAC";  // three bytes of UTF-8, one UTF-16 unit
const std::string kMark = " ... [message truncated]";

class LongDiagnostic : public KitSession {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(KitSession::SetUp());
        std::string sql;
        while (sql.size() < 40000) sql += kEuro;
        ASSERT_EQ(SQL_ERROR, SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
    }
};

TEST_F(LongDiagnostic, NarrowMessageIsCutAtACharacterAndMarked)
{
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR probe[64];
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQL_SUCCESS_WITH_INFO,
              SQLGetDiagRec(SQL_HANDLE_STMT, m_stmt, 1, state, &native, probe, sizeof probe, &length));
    ASSERT_LT(length, SHRT_MAX);
    std::vector<SQLCHAR> text(static_cast<size_t>(length) + 1);
    EXPECT_EQ(SQL_SUCCESS, SQLGetDiagRec(SQL_HANDLE_STMT, m_stmt, 1, state, &native, text.data(),
                                         static_cast<SQLSMALLINT>(text.size()), &length));
    EXPECT_STREQ("42000", reinterpret_cast<char*>(state));
    const std::string message(reinterpret_cast<char*>(text.data()));
    EXPECT_EQ(static_cast<size_t>(length), message.size());
    EXPECT_EQ(kEuro + kMark, message.substr(message.size() - kMark.size() - kEuro.size()));

    SQLSMALLINT fieldLength = 0;
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
              SQLGetDiagField(SQL_HANDLE_STMT, m_stmt, 1, SQL_DIAG_MESSAGE_TEXT, probe, sizeof probe, &fieldLength));
    EXPECT_EQ(length, fieldLength);
}

TEST_F(LongDiagnostic, WideMessageIsCutAtACharacterAndMarked)
{
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR probe[64];
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetDiagRecW(SQL_HANDLE_STMT, m_stmt, 1, state, &native, probe, 64, &length));
    ASSERT_LT(length, SHRT_MAX);
    std::vector<SQLWCHAR> text(static_cast<size_t>(length) + 1, SQLWCHAR('?'));
    EXPECT_EQ(SQL_SUCCESS, SQLGetDiagRecW(SQL_HANDLE_STMT, m_stmt, 1, state, &native, text.data(),
                                          static_cast<SQLSMALLINT>(text.size()), &length));
    ASSERT_EQ(SQLWCHAR(0), text.back());
    std::string tail;
    for (size_t i = text.size() - 1 - kMark.size(); i + 1 < text.size(); ++i) tail += static_cast<char>(text[i]);
    EXPECT_EQ(kMark, tail);
    EXPECT_EQ(SQLWCHAR(0x20AC), text[text.size() - 2 - kMark.size()]);
}

} // namespace
