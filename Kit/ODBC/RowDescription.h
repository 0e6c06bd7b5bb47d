#pragma once
// Fills the implementation row descriptor from the columns of the current result.

#include "Descriptor.h"
#include "Handles.h"
#include "IColumns.h"

namespace Kit {

// No columns (a row count, or no result) leaves the descriptor empty. The base column names
// stay empty: see DescribeBaseColumnName.
void DescribeColumns(Descriptor& ird, IColumns* columns);

// Fills the base column name of record `number` of the statement's row descriptor from the
// columns of its current result, which described it. Called when an application asks for that
// field: finding it may take the driver a query, so it needs the connection's session lock. Why
// the name is not known goes to diag, the diagnostics of the handle the application called.
void DescribeBaseColumnName(StmtHandle& stmt, SQLSMALLINT number, Diagnostics& diag);

}  // namespace Kit
