// SQLPrepare, SQLExecute and SQLExecDirect.

#include "ApiCall.h"
#include "ApiText.h"
#include "Execution.h"
#include "StatementStates.h"

using namespace Kit;

namespace {

SQLRETURN Prepare(SQLHSTMT handle, const void* text, SQLINTEGER length, bool wide) {
  return ApiCall<StmtHandle>(handle, [&](StmtHandle& stmt) -> SQLRETURN {
    // Has to come first: PrepareStatement starts by discarding the previous cursor, executor and
    // results, so a call refused here leaves the earlier statement as it was.
    CheckStatementState(stmt, StmtFunction::Prepare);
    // The view handed to PrepareStatement may point into this string, so it has to live until that
    // call returns.
    std::string converted;
    PrepareStatement(stmt, ReadTextView(text, length, wide, converted), false);
    return SQL_SUCCESS;
  });
}

SQLRETURN ExecDirect(SQLHSTMT handle, const void* text, SQLINTEGER length, bool wide) {
  return ApiCall<StmtHandle>(handle, [&](StmtHandle& stmt) -> SQLRETURN {
    CheckStatementState(stmt, StmtFunction::ExecDirect);
    std::string converted;
    // Passing true leaves stmt.prepared false, so when the execution fails or its results end, the
    // statement goes back to Allocated and not to Prepared.
    PrepareStatement(stmt, ReadTextView(text, length, wide, converted), true);
    return ExecuteStatement(stmt);
  });
}

}  // namespace

KIT_ODBC_EXPORT SQLRETURN SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
  return Prepare(StatementHandle, StatementText, TextLength, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLPrepareW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cchSqlStr) {
  return Prepare(hstmt, szSqlStr, cchSqlStr, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLExecute(SQLHSTMT StatementHandle) {
  return ApiCall<StmtHandle>(StatementHandle, [](StmtHandle& stmt) -> SQLRETURN {
    // ExecuteStatement uses the statement's executor without testing it for null, so it depends on
    // this check having passed.
    CheckStatementState(stmt, StmtFunction::Execute);
    return ExecuteStatement(stmt);
  });
}

KIT_ODBC_EXPORT SQLRETURN SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
  return ExecDirect(StatementHandle, StatementText, TextLength, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLExecDirectW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cchSqlStr) {
  return ExecDirect(hstmt, szSqlStr, cchSqlStr, true);
}
