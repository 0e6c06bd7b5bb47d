#pragma once
// The statement rows of the ODBC state tables that the kit enforces before a call runs.

#include "Handles.h"

namespace Kit {

// Statement functions whose sequence the kit checks.
enum class StmtFunction {
  Prepare,
  ExecDirect,
  Execute,
  Fetch,
  GetData,
  DescribeResult,  // SQLNumResultCols, SQLDescribeCol, SQLColAttribute
  RowCount,
  MoreResults,
  CloseCursor,
  ParamData,
  PutData,
  Catalog,  // SQLTables, SQLColumns and the other catalog functions, SQLGetTypeInfo
  BindOrDescribeParam,  // SQLBindCol, SQLBindParameter, SQLNumParams, SQLDescribeParam
  SetCursorName,
  GetCursorName
};

// Throws the standard error (HY010 function sequence error, 24000 invalid cursor state,
// 07005 no cursor) when the statement's state does not allow the function.
void CheckStatementState(const StmtHandle& stmt, StmtFunction function);

// Nothing ran since the statement was allocated or prepared, or what ran failed.
bool HasNoResults(const StmtHandle& stmt);

// Between an execution that answered SQL_NEED_DATA and its last value (states S8 to S10).
bool AwaitsData(const StmtHandle& stmt);

// SQLCloseCursor and SQLFreeStmt(SQL_CLOSE): the cursor and the pending results go, back to
// the prepared or allocated state.
void CloseCursor(StmtHandle& stmt);

}  // namespace Kit
