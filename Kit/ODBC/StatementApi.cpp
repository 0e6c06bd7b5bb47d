// The cursor-name entry points, and SQLCloseCursor.

#include "ApiCall.h"
#include "OdbcError.h"
#include "StatementStates.h"

using namespace Kit;

namespace {

SQLRETURN CursorNameCall(SQLHSTMT handle) {
  return ApiCall<StmtHandle>(handle, [](StmtHandle&) -> SQLRETURN {
    ThrowOdbcError(DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, "Optional feature not implemented");
  });
}

}  // namespace

KIT_ODBC_EXPORT SQLRETURN SQLCloseCursor(SQLHSTMT StatementHandle) {
  return ApiCall<StmtHandle>(StatementHandle, [](StmtHandle& stmt) {
    CheckStatementState(stmt, StmtFunction::CloseCursor);
    CloseCursor(stmt);
    return SQL_SUCCESS;
  });
}

KIT_ODBC_EXPORT SQLRETURN SQLGetCursorName(SQLHSTMT StatementHandle, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*) {
  return CursorNameCall(StatementHandle);
}

KIT_ODBC_EXPORT SQLRETURN SQLGetCursorNameW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*) {
  return CursorNameCall(hstmt);
}

KIT_ODBC_EXPORT SQLRETURN SQLSetCursorName(SQLHSTMT StatementHandle, SQLCHAR*, SQLSMALLINT) {
  return CursorNameCall(StatementHandle);
}

KIT_ODBC_EXPORT SQLRETURN SQLSetCursorNameW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT) {
  return CursorNameCall(hstmt);
}
