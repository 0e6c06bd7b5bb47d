#pragma once
// The parameter side of preparing and executing a statement.

#include "Handles.h"

namespace Kit {

// After each prepare: the executor describes the statement's parameters.
void DescribeParameters(StmtHandle& stmt);

// Runs the statement's executor over the input parameter sets built from the statement's APD
// and IPD: SQL_SUCCESS or SQL_SUCCESS_WITH_INFO once it ran, SQL_NEED_DATA when values are due
// at execution first, SQL_ERROR when no set could be sent (the diagnostics say why). Throws
// what the executor throws.
SQLRETURN RunWithParameters(StmtHandle& stmt);

// SQLParamData: SQL_NEED_DATA with the token of the next value due or, once every value is in,
// the execution's outcome. An error ends the data at execution.
SQLRETURN NextDataAtExecution(StmtHandle& stmt, SQLPOINTER* token);

// SQLPutData: one piece of the value asked for. An error ends the data at execution.
void PutData(StmtHandle& stmt, SQLPOINTER data, SQLLEN length);

// SQLCancel while values are due: the execution is dropped and nothing of it reaches the driver.
void CancelDataAtExecution(StmtHandle& stmt);

}  // namespace Kit
