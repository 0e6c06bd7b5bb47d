#pragma once
// Preparing and executing a statement through the driver's data engine and executor, and
// moving through the results of an execution.

#include <string_view>

#include "Handles.h"

namespace Kit {

// SQLPrepare (direct false) and the first half of SQLExecDirect: a new executor for the text,
// its parameters described, and the implementation row descriptor describing what a prepared
// statement will return. The text is UTF-8.
void PrepareStatement(StmtHandle& stmt, std::string_view text, bool direct);

// SQLExecute and the second half of SQLExecDirect. SQL_NEED_DATA leaves the statement waiting
// for values at execution.
SQLRETURN ExecuteStatement(StmtHandle& stmt);

// Makes the executor's current result the statement's: a cursor over a result set (S5), or
// a row count (S4). Also for the end of data at execution.
void EnterCurrentResult(StmtHandle& stmt);

// The answer of an execution that ran: SQL_NO_DATA in place of SQL_SUCCESS for an ODBC 3
// application when the statement was a searched UPDATE or DELETE that changed no row.
SQLRETURN ExecutedOutcome(StmtHandle& stmt, SQLRETURN rc);

// A catalog function's result becomes the statement's cursor, in place of any prepared
// statement (closing it leads back to the allocated state).
void OpenCatalogCursor(StmtHandle& stmt, std::unique_ptr<IResult> result);

// SQLMoreResults on a statement with results: the current result ends and the next one becomes
// current; SQL_NO_DATA when there is none.
SQLRETURN MoveToNextResult(StmtHandle& stmt);

// The current result, or null (before execution, after the last result).
IResult* CurrentResult(StmtHandle& stmt);

}  // namespace Kit
