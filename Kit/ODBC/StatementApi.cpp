// The statement and fetch entry points. Their data side (descriptors, binding, fetching,
// conversions) comes with the data engine; until then each runs the kit's state checks and
// answers HYC00.

#include "ApiCall.h"
#include "OdbcError.h"
#include "StatementStates.h"

using namespace Kit;

namespace {

SQLRETURN DataSideCall(SQLHSTMT handle, StmtFunction function) {
  return ApiCall<StmtHandle>(handle, [&](StmtHandle& stmt) -> SQLRETURN {
    CheckStatementState(stmt, function);
    ThrowOdbcError(DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, "Optional feature not implemented");
  });
}

SQLRETURN CursorNameCall(SQLHSTMT handle) {
  return ApiCall<StmtHandle>(handle, [](StmtHandle&) -> SQLRETURN {
    ThrowOdbcError(DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, "Optional feature not implemented");
  });
}

}  // namespace

KIT_ODBC_EXPORT SQLRETURN SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR*, SQLINTEGER) {
  return DataSideCall(StatementHandle, StmtFunction::Prepare);
}

KIT_ODBC_EXPORT SQLRETURN SQLPrepareW(SQLHSTMT hstmt, SQLWCHAR*, SQLINTEGER) {
  return DataSideCall(hstmt, StmtFunction::Prepare);
}

KIT_ODBC_EXPORT SQLRETURN SQLExecute(SQLHSTMT StatementHandle) {
  return DataSideCall(StatementHandle, StmtFunction::Execute);
}

KIT_ODBC_EXPORT SQLRETURN SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR*, SQLINTEGER) {
  return DataSideCall(StatementHandle, StmtFunction::ExecDirect);
}

KIT_ODBC_EXPORT SQLRETURN SQLExecDirectW(SQLHSTMT hstmt, SQLWCHAR*, SQLINTEGER) {
  return DataSideCall(hstmt, StmtFunction::ExecDirect);
}

KIT_ODBC_EXPORT SQLRETURN SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT*) {
  return DataSideCall(StatementHandle, StmtFunction::DescribeResult);
}

KIT_ODBC_EXPORT SQLRETURN SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*) {
  return DataSideCall(StatementHandle, StmtFunction::DescribeResult);
}

KIT_ODBC_EXPORT SQLRETURN SQLDescribeColW(SQLHSTMT hstmt, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*) {
  return DataSideCall(hstmt, StmtFunction::DescribeResult);
}

KIT_ODBC_EXPORT SQLRETURN SQLColAttribute(SQLHSTMT StatementHandle, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLLEN*) {
  return DataSideCall(StatementHandle, StmtFunction::DescribeResult);
}

KIT_ODBC_EXPORT SQLRETURN SQLColAttributeW(SQLHSTMT hstmt, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLLEN*) {
  return DataSideCall(hstmt, StmtFunction::DescribeResult);
}

KIT_ODBC_EXPORT SQLRETURN SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) {
  return DataSideCall(StatementHandle, StmtFunction::BindOrDescribeParam);
}

KIT_ODBC_EXPORT SQLRETURN SQLFetch(SQLHSTMT StatementHandle) {
  return DataSideCall(StatementHandle, StmtFunction::Fetch);
}

KIT_ODBC_EXPORT SQLRETURN SQLFetchScroll(SQLHSTMT StatementHandle, SQLSMALLINT, SQLLEN) {
  return DataSideCall(StatementHandle, StmtFunction::Fetch);
}

KIT_ODBC_EXPORT SQLRETURN SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) {
  return DataSideCall(StatementHandle, StmtFunction::GetData);
}

KIT_ODBC_EXPORT SQLRETURN SQLRowCount(SQLHSTMT StatementHandle, SQLLEN*) {
  return DataSideCall(StatementHandle, StmtFunction::RowCount);
}

KIT_ODBC_EXPORT SQLRETURN SQLMoreResults(SQLHSTMT hstmt) {
  return DataSideCall(hstmt, StmtFunction::MoreResults);
}

KIT_ODBC_EXPORT SQLRETURN SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT*) {
  return DataSideCall(hstmt, StmtFunction::BindOrDescribeParam);
}

KIT_ODBC_EXPORT SQLRETURN SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) {
  return DataSideCall(hstmt, StmtFunction::BindOrDescribeParam);
}

KIT_ODBC_EXPORT SQLRETURN SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*) {
  return DataSideCall(hstmt, StmtFunction::BindOrDescribeParam);
}

KIT_ODBC_EXPORT SQLRETURN SQLParamData(SQLHSTMT StatementHandle, SQLPOINTER*) {
  return DataSideCall(StatementHandle, StmtFunction::ParamData);
}

KIT_ODBC_EXPORT SQLRETURN SQLPutData(SQLHSTMT StatementHandle, SQLPOINTER, SQLLEN) {
  return DataSideCall(StatementHandle, StmtFunction::PutData);
}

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
