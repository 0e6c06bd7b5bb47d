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

}  // namespace Kit
