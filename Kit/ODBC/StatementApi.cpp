// The cursor-name entry points, and SQLCloseCursor. Cursor names are kept and answered;
// nothing acts on them.

#include "ApiCall.h"
#include "ApiText.h"
#include "MessageText.h"
#include "OdbcError.h"
#include "StatementStates.h"
#include "ValueOut.h"

using namespace Kit;

namespace {

[[noreturn]] void InvalidCursorName() { ThrowOdbcError(DIAG_INVALID_CURSOR_NAME, "Invalid cursor name"); }

// The prefixes of generated names are the driver's own; the driver has no length limit. An
// empty name would read back as no name at all.
void CheckCursorName(const std::string& name) {
  // rfind with position 0 matches only at the start: "SQLCUR7" is refused, while "MYSQLCUR"
  // passes.
  if (name.empty() || name.rfind("SQLCUR", 0) == 0 || name.rfind("SQL_CUR", 0) == 0) InvalidCursorName();
}

// Shared body of the narrow and wide entry points; `wide` tells ReadText how to read the name. The
// state check comes first, so a statement in the wrong state reports that even when the name is
// null too.
SQLRETURN SetCursorName(SQLHSTMT handle, const void* name, SQLSMALLINT length, bool wide) {
  return ApiCall<StmtHandle>(handle, [&](StmtHandle& stmt) {
    CheckStatementState(stmt, StmtFunction::SetCursorName);
    if (name == nullptr) ThrowOdbcError(DIAG_INVALID_USE_OF_NULL_PTR, "Invalid use of null pointer");
    const std::string text = ReadText(name, length, wide);
    CheckCursorName(text);
    // Names are held per connection, keyed by the statement's address; a refused Set is reported
    // as a duplicate.
    if (!stmt.Conn().cursorNames.Set(&stmt, text))
      ThrowOdbcError(DIAG_DUPLICATE_CURSOR_NAME, "Duplicate cursor name");
    // Runs only once the connection has accepted the name, so the statement never hears of a
    // refused one.
    stmt.Statement().NotifyCursorNameChange(WString(text));
    return SQL_SUCCESS;
  });
}

// Shared body of both getters. An open cursor does not prevent the call, unlike SetCursorName.
SQLRETURN GetCursorName(SQLHSTMT handle, void* name, SQLSMALLINT capacity, SQLSMALLINT* length, bool wide) {
  return ApiCall<StmtHandle>(handle, [&](StmtHandle& stmt) {
    CheckStatementState(stmt, StmtFunction::GetCursorName);
    if (capacity < 0) ThrowOdbcError(DIAG_INVALID_STR_OR_BUF_LENGTH, "Invalid string or buffer length");
    const OutText out = OutText::InChars(name, capacity, wide);
    SQLLEN bytes = 0;
    const bool truncated = out.Write(stmt.Conn().cursorNames.NameOf(&stmt), &bytes);
    // The length is stored before truncation is examined, so the caller gets it with
    // SQL_SUCCESS_WITH_INFO as well. Write counts bytes, hence the conversion to characters.
    StoreLength16(length, out.ToChars(bytes));
    if (!truncated) return SQL_SUCCESS;
    stmt.Diag().Add(MakeRecord("01004", 0, KitMessageText("String data, right truncated"), -1, -1));
    return SQL_SUCCESS_WITH_INFO;
  });
}

}  // namespace

KIT_ODBC_EXPORT SQLRETURN SQLCloseCursor(SQLHSTMT StatementHandle) {
  return ApiCall<StmtHandle>(StatementHandle, [](StmtHandle& stmt) {
    CheckStatementState(stmt, StmtFunction::CloseCursor);
    // Reached only with a cursor open, since the check above throws otherwise. This is the Kit
    // function that closes the cursor and moves the state back.
    CloseCursor(stmt);
    return SQL_SUCCESS;
  });
}

KIT_ODBC_EXPORT SQLRETURN SQLGetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT BufferLength,
                                           SQLSMALLINT* NameLength) {
  return GetCursorName(StatementHandle, CursorName, BufferLength, NameLength, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLGetCursorNameW(SQLHSTMT hstmt, SQLWCHAR* szCursor, SQLSMALLINT cbCursorMax,
                                            SQLSMALLINT* pcbCursor) {
  return GetCursorName(hstmt, szCursor, cbCursorMax, pcbCursor, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLSetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT NameLength) {
  return SetCursorName(StatementHandle, CursorName, NameLength, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLSetCursorNameW(SQLHSTMT hstmt, SQLWCHAR* szCursor, SQLSMALLINT cbCursor) {
  return SetCursorName(hstmt, szCursor, cbCursor, true);
}
