/*
 * Checks the kit's exception type and the table linking DiagState numbers to five-character
 * SQLSTATEs. An exception is built either from a message key with a component and parameters, or
 * from finished text with a native error code. Both forms take the state as a DiagState or as
 * text, and the tests check that GetSqlState and GetStateKey agree whichever was used. The last
 * test checks that a derived exception is caught as the base type.
 */
#include "ErrorException.h"
#include "InvalidOperationException.h"

#include <gtest/gtest.h>

using Kit::ErrorException;
using Kit::WString;

namespace {

TEST(ErrorExceptionTest, StateNumbersMatchTheirSqlStates)
{
    struct Case {
        Kit::DiagState state;
        const char* sqlState;
    };
    const Case cases[] = {
        {Kit::DIAG_GENERAL_WARNING, "01000"},          {Kit::DIAG_INVALID_CONN_STR_ATTR, "01S00"},
        {Kit::DIAG_UNABLE_TO_ESTABLISH_CONN, "08001"}, {Kit::DIAG_SERVER_REJECTED_CONN, "08004"},
        {Kit::DIAG_INVALID_DATETIME_FORMAT, "22007"},  {Kit::DIAG_DATETIME_FIELD_OVERFLOW, "22008"},
        {Kit::DIAG_INVALID_CHAR_VAL_FOR_CAST, "22018"}, {Kit::DIAG_INVALID_AUTH_SPEC, "28000"},
        {Kit::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, "42000"}, {Kit::DIAG_GENERAL_ERROR, "HY000"},
        {Kit::DIAG_SERVER_DECLINED_CANCEL, "HY018"},   {Kit::DIAG_INVALID_ATTR_OPT_ID, "HY092"},
        {Kit::DIAG_FUNC_SEQUENCE_ERROR, "HY010"},      {Kit::DIAG_DRIVER_NOT_SUPPORT_FUNC, "IM001"},
        {Kit::DIAG_DATA_SOURCE_NOT_FOUND, "IM002"},
    };
    // Paired with the cases above by position, so both lists must keep the same length and order;
    // HY092 is 85 and the HY010 after it is 70. The fixed numbers catch an enumerator that shifts
    // when another is inserted.
    const int numbers[] = {0, 7, 21, 24, 33, 34, 37, 47, 55, 63, 78, 85, 70, 104, 105};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EXPECT_EQ(static_cast<int>(cases[i].state), numbers[i]);
        EXPECT_STREQ(Kit::GetSqlStateText(cases[i].state), cases[i].sqlState);
        Kit::DiagState found;
        // The lookup must also work backwards, from the SQLSTATE text to the same state.
        ASSERT_TRUE(Kit::FindDiagState(cases[i].sqlState, found));
        EXPECT_EQ(found, cases[i].state);
    }
    Kit::DiagState unused;
    // An unknown SQLSTATE is reported by the return value, and the output argument is not read
    // afterwards.
    EXPECT_FALSE(Kit::FindDiagState("XX999", unused));
}

TEST(ErrorExceptionTest, MessageKeyFormWithDiagState)
{
    ErrorException e(Kit::DIAG_UNABLE_TO_ESTABLISH_CONN, 101, "KConnectFailed", {WString("no route")});
    EXPECT_EQ(e.GetStateKey(), Kit::DIAG_UNABLE_TO_ESTABLISH_CONN);
    EXPECT_FALSE(e.HasCustomState());
    EXPECT_EQ(e.GetSqlState(), "08001");
    EXPECT_TRUE(e.HasMessageKey());
    EXPECT_EQ(e.GetComponentId(), 101);
    EXPECT_EQ(e.GetMessageKeyOrText(), WString("KConnectFailed"));
    ASSERT_TRUE(e.HasMessageParams());
    EXPECT_EQ(e.GetMessageParams()[0], WString("no route"));
    // Row and column are -1 when the constructor is not given them.
    EXPECT_EQ(e.GetRowNumber(), -1);
    EXPECT_EQ(e.GetColumnNumber(), -1);
    EXPECT_FALSE(e.IsWarning());
    // what() joins the key and its parameter with a colon and does not look up the message text.
    EXPECT_STREQ(e.what(), "KConnectFailed: no route");
}

TEST(ErrorExceptionTest, MessageKeyFormWithSqlStateText)
{
    ErrorException custom("20031", ErrorException::KIT_COMPONENT, "CustomPropNotFound", {WString("30002")});
    EXPECT_TRUE(custom.HasCustomState());
    EXPECT_EQ(custom.GetSqlState(), "20031");
    // A SQLSTATE the kit does not know is kept as custom text, while its state key falls back to
    // the general error, so only GetSqlState tells such errors apart.
    EXPECT_EQ(custom.GetStateKey(), Kit::DIAG_GENERAL_ERROR);

    // A server's SQLSTATE that the kit knows keeps its state key, so callers can test for it.
    ErrorException known(std::string("HY092xyz"), 101, "KAttr");
    // Only the first five characters count as the state, so "HY092xyz" becomes "HY092" and is then
    // recognised.
    EXPECT_EQ(known.GetSqlState(), "HY092");
    EXPECT_EQ(known.GetStateKey(), Kit::DIAG_INVALID_ATTR_OPT_ID);
    EXPECT_FALSE(known.HasMessageParams());
}

TEST(ErrorExceptionTest, LiteralTextForms)
{
    // The arguments are the warning flag, the state, the native code and the finished text.
    ErrorException warning(true, "01S00", 10101, "Invalid connection string attribute: Foo");
    EXPECT_TRUE(warning.IsWarning());
    EXPECT_FALSE(warning.HasMessageKey());
    EXPECT_EQ(warning.GetNativeErrorCode(), 10101);
    EXPECT_EQ(warning.GetSqlState(), "01S00");
    EXPECT_EQ(warning.GetStateKey(), Kit::DIAG_INVALID_CONN_STR_ATTR);
    EXPECT_STREQ(warning.what(), "Invalid connection string attribute: Foo");

    // The two trailing numbers are the row and then the column.
    ErrorException login(false, Kit::DIAG_INVALID_AUTH_SPEC, 2345, "password authentication failed", 3, 2);
    EXPECT_EQ(login.GetSqlState(), "28000");
    EXPECT_EQ(login.GetRowNumber(), 3);
    EXPECT_EQ(login.GetColumnNumber(), 2);
}

TEST(ErrorExceptionTest, InvalidOperationIsAnErrorException)
{
    try {
        // The given text does not come back from GetMessageKeyOrText, which returns the fixed key
        // "InvalidOperation".
        throw Kit::InvalidOperationException("read as the wrong type");
    } catch (const ErrorException& e) {
        EXPECT_EQ(e.GetSqlState(), "HY000");
        EXPECT_EQ(e.GetMessageKeyOrText(), WString("InvalidOperation"));
    }
}

} // namespace
