// The parameter, catalog and cursor-name entry points. Until their data side comes, each runs
// the kit's state checks and answers HYC00.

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

KIT_ODBC_EXPORT SQLRETURN SQLTables(SQLHSTMT StatementHandle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return DataSideCall(StatementHandle, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLTablesW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLColumns(SQLHSTMT StatementHandle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return DataSideCall(StatementHandle, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLColumnsW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  return DataSideCall(StatementHandle, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLStatisticsW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLSpecialColumns(SQLHSTMT StatementHandle, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  return DataSideCall(StatementHandle, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLSpecialColumnsW(SQLHSTMT hstmt, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLPrimaryKeysW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLForeignKeysW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLProcedures(SQLHSTMT hstmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLProceduresW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLProcedureColumnsW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLTablePrivileges(SQLHSTMT hstmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLTablePrivilegesW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLColumnPrivileges(SQLHSTMT hstmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLColumnPrivilegesW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT) {
  return DataSideCall(hstmt, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLGetTypeInfo(SQLHSTMT StatementHandle, SQLSMALLINT) {
  return DataSideCall(StatementHandle, StmtFunction::Catalog);
}

KIT_ODBC_EXPORT SQLRETURN SQLGetTypeInfoW(SQLHSTMT StatementHandle, SQLSMALLINT) {
  return DataSideCall(StatementHandle, StmtFunction::Catalog);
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
