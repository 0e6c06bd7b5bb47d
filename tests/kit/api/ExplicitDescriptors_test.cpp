// Descriptors the application allocates on a connection, through the kit's entry points: which
// handles a statement accepts as its application descriptors, what binding writes into, and
// how explicit descriptors go.

#include "KitSession.h"
#include "OdbcHeaders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Adds to the session one explicit descriptor on its own connection and a second open connection,
// needed because an explicit descriptor serves only statements of the connection it was allocated
// on.
class ExplicitDescriptors : public KitSession {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(KitSession::SetUp());
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_otherDbc));
        // The second connection must be open before a test can allocate a descriptor on it.
        ASSERT_NO_FATAL_FAILURE(ConnectToMock(m_otherDbc));
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, m_dbc, &m_desc));
    }

    // Disconnects first, since a connected handle cannot be freed. The results are not asserted,
    // so the base class cleans up even when SetUp stopped half-way.
    void TearDown() override
    {
        SQLDisconnect(m_otherDbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_otherDbc);
        KitSession::TearDown();
    }

    // Asks the statement each time instead of keeping the handle, because setting the attribute or
    // freeing the descriptor changes the answer.
    SQLHDESC InUse(SQLINTEGER attribute)
    {
        SQLHDESC desc = SQL_NULL_HDESC;
        EXPECT_EQ(SQL_SUCCESS, SQLGetStmtAttr(m_stmt, attribute, &desc, 0, nullptr));
        return desc;
    }

    SQLHDBC m_otherDbc = SQL_NULL_HDBC;
    SQLHDESC m_desc = SQL_NULL_HDESC;
};

TEST_F(ExplicitDescriptors, AStatementUsesOneUntilItRevertsOrTheDescriptorGoes)
{
    SQLSMALLINT allocType = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(m_desc, 0, SQL_DESC_ALLOC_TYPE, &allocType, 0, nullptr));
    EXPECT_EQ(SQL_DESC_ALLOC_USER, allocType);

    // Taken before anything is set, so that they can be compared with what the statement reverts
    // to.
    const SQLHDESC implicitArd = InUse(SQL_ATTR_APP_ROW_DESC);
    const SQLHDESC implicitApd = InUse(SQL_ATTR_APP_PARAM_DESC);
    for (auto [attribute, implicit] : {std::pair{SQL_ATTR_APP_ROW_DESC, implicitArd}, {SQL_ATTR_APP_PARAM_DESC, implicitApd}}) {
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_stmt, attribute, m_desc, 0));
        EXPECT_EQ(m_desc, InUse(attribute));
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_stmt, attribute, SQL_NULL_HDESC, 0));
        EXPECT_EQ(implicit, InUse(attribute));
        // Set again after the revert, so that the one descriptor serves both roles when the loop
        // ends.
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_stmt, attribute, m_desc, 0));
    }
    // Freeing a descriptor in use is allowed, and the statement falls back to its implicit
    // descriptor in both roles at once.
    ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, m_desc));
    EXPECT_EQ(std::make_pair(implicitArd, implicitApd),
              std::make_pair(InUse(SQL_ATTR_APP_ROW_DESC), InUse(SQL_ATTR_APP_PARAM_DESC)));
}

TEST_F(ExplicitDescriptors, RefusedDescriptorHandles)
{
    SQLHSTMT otherStmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &otherStmt));
    SQLHDESC otherStmtArd = SQL_NULL_HDESC;
    ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(otherStmt, SQL_ATTR_APP_ROW_DESC, &otherStmtArd, 0, nullptr));
    SQLHDESC otherConnDesc = SQL_NULL_HDESC;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, m_otherDbc, &otherConnDesc));
    int notAHandle = 0;
    const SQLHDESC ownApd = InUse(SQL_ATTR_APP_PARAM_DESC);
    // HY024 answers a value that is no descriptor of this connection, HY017 a real descriptor in a
    // role it cannot take.
    const struct {
        const char* what;
        SQLINTEGER attribute;
        SQLHDESC value;
        const char* state;
    } cases[] = {
        {"explicit descriptor of another connection", SQL_ATTR_APP_ROW_DESC, otherConnDesc, "HY024"},
        {"not a descriptor", SQL_ATTR_APP_PARAM_DESC, &notAHandle, "HY024"},
        {"another statement's implicit descriptor", SQL_ATTR_APP_ROW_DESC, otherStmtArd, "HY017"},
        {"its own APD as its ARD", SQL_ATTR_APP_ROW_DESC, ownApd, "HY017"},
        {"an explicit IRD", SQL_ATTR_IMP_ROW_DESC, m_desc, "HY017"},
        {"an explicit IPD", SQL_ATTR_IMP_PARAM_DESC, m_desc, "HY017"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(m_stmt, c.attribute, c.value, 0)) << c.what;
        EXPECT_EQ(c.state, State(SQL_HANDLE_STMT, m_stmt)) << c.what;
    }
    // An implicit descriptor cannot be freed by the application. Its handle stays valid, so the
    // error can be read from it.
    EXPECT_EQ(SQL_ERROR, SQLFreeHandle(SQL_HANDLE_DESC, otherStmtArd));
    EXPECT_EQ("HY017", State(SQL_HANDLE_DESC, otherStmtArd));
}

TEST_F(ExplicitDescriptors, BindingWritesIntoTheDescriptorInUse)
{
    SQLINTEGER column = 0;
    SQLINTEGER parameter = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_stmt, SQL_ATTR_APP_ROW_DESC, m_desc, 0));
    // Column 2 and parameter 1 use different record numbers, so the two bindings can sit side by
    // side in the same descriptor.
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(m_stmt, 2, SQL_C_SLONG, &column, 0, nullptr));
    // Reverting only detaches the descriptor; the column binding stays in its record 2 while it
    // moves on to the parameter role.
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_stmt, SQL_ATTR_APP_ROW_DESC, SQL_NULL_HDESC, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_stmt, SQL_ATTR_APP_PARAM_DESC, m_desc, 0));
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &parameter, 0, nullptr));

    SQLPOINTER data[2] = {};
    for (SQLSMALLINT record : {1, 2})
        ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(m_desc, record, SQL_DESC_DATA_PTR, &data[record - 1], 0, nullptr));
    EXPECT_EQ((std::pair<SQLPOINTER, SQLPOINTER>{&parameter, &column}), std::make_pair(data[0], data[1]));
    // The column was bound while the explicit descriptor was in use, so the implicit one never
    // received a record.
    SQLSMALLINT implicitCount = -1;
    ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(InUse(SQL_ATTR_APP_ROW_DESC), 0, SQL_DESC_COUNT, &implicitCount, 0, nullptr));
    EXPECT_EQ(0, implicitCount);
}

TEST_F(ExplicitDescriptors, CopyIntoAnExplicitDescriptorKeepsItsAllocationType)
{
    SQLINTEGER column = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(m_stmt, 1, SQL_C_SLONG, &column, 0, nullptr));
    // The source is an implicit descriptor. Its bindings are copied, but the target must still
    // read as allocated by the user.
    ASSERT_EQ(SQL_SUCCESS, SQLCopyDesc(InUse(SQL_ATTR_APP_ROW_DESC), m_desc));
    SQLPOINTER data = nullptr;
    SQLSMALLINT allocType = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(m_desc, 1, SQL_DESC_DATA_PTR, &data, 0, nullptr));
    ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(m_desc, 0, SQL_DESC_ALLOC_TYPE, &allocType, 0, nullptr));
    EXPECT_EQ((std::pair<SQLPOINTER, SQLSMALLINT>{&column, SQL_DESC_ALLOC_USER}), std::make_pair(data, allocType));
}

TEST_F(ExplicitDescriptors, OnlyAnOpenConnectionHasThemAndDisconnectFreesThem)
{
    SQLHDBC idle = SQL_NULL_HDBC;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, m_env, &idle));
    SQLHDESC desc = SQL_NULL_HDESC;
    // No descriptor came into being, so the error is posted on the connection that was asked.
    EXPECT_EQ(SQL_ERROR, SQLAllocHandle(SQL_HANDLE_DESC, idle, &desc));
    EXPECT_EQ("08003", State(SQL_HANDLE_DBC, idle));
    SQLFreeHandle(SQL_HANDLE_DBC, idle);

    // The disconnect succeeds with the explicit descriptor still allocated and frees it. From then
    // on its handle is invalid, and the application must not free it again.
    ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(m_dbc));
    SQLSMALLINT count = 0;
    EXPECT_EQ(SQL_INVALID_HANDLE, SQLGetDescField(m_desc, 0, SQL_DESC_COUNT, &count, 0, nullptr));
}

} // namespace
