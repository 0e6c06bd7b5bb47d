// Reading a result set: SQLBindCol, SQLFetch, SQLFetchScroll and SQLGetData.

#include "ApiCall.h"
#include "CancellableCall.h"
#include "OdbcError.h"
#include "StatementStates.h"
#include "TypeCategory.h"

using namespace Kit;

namespace {

[[noreturn]] void InvalidIndex() { ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index"); }

// Bookmarks are not offered, so column 0 is never a column.
void CheckColumnNumber(SQLUSMALLINT column) {
  // The upper bound keeps the later cast to SQLSMALLINT exact: 32767 still fits, while 32768 would
  // turn into a negative record number.
  if (column == 0 || column > 32767) InvalidIndex();
}

SQLRETURN Fetch(StmtHandle& stmt) {
  CheckStatementState(stmt, StmtFunction::Fetch);
  const SQLRETURN rc = RunCancellable(
      stmt, [&stmt] { return stmt.Cursor().Fetch(stmt.Ard(), stmt.Ird(), stmt.Diag(), &stmt.Listener()); });
  // Set for whatever code the fetch returns, SQL_NO_DATA included; only an exception skips it and
  // leaves the earlier state.
  stmt.state = StmtState::CursorPositioned;
  return rc;
}

}  // namespace

KIT_ODBC_EXPORT SQLRETURN SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                                     SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
  return ApiCall<StmtHandle>(StatementHandle, [&](StmtHandle& stmt) -> SQLRETURN {
    CheckStatementState(stmt, StmtFunction::BindOrDescribeParam);
    CheckColumnNumber(ColumnNumber);
    const auto number = static_cast<SQLSMALLINT>(ColumnNumber);
    Descriptor& ard = stmt.Ard();
    // A null target unbinds the column. This comes before the type and length checks, so those
    // arguments don't matter when unbinding.
    if (TargetValue == nullptr) {
      ard.Unbind(number);
      return SQL_SUCCESS;
    }
    if (TargetType != SQL_C_DEFAULT && CategoryOfCType(TargetType) == TypeCategory::Unknown)
      ThrowOdbcError(DIAG_INVALID_APP_BUFFER_TYPE, "Program type out of range");
    if (BufferLength < 0) ThrowOdbcError(DIAG_INVALID_STR_OR_BUF_LENGTH, "Invalid string or buffer length");
    // Works on a copy, so a check that throws further down leaves the existing binding untouched.
    // Fields not set below keep the values of the earlier record, or the defaults for a new
    // column.
    DescRecord bound = ard.FindRecord(number) != nullptr ? *ard.FindRecord(number) : DescRecord{};
    ard.SetType(bound, TargetType);
    bound.octetLength = BufferLength;
    // One application variable receives both the length and the null indicator, so both pointers
    // get the same address, which may be null.
    bound.octetLengthPtr = bound.indicatorPtr = StrLen_or_Ind;
    ard.CheckConsistency(bound);
    // The address goes in after the consistency check, so on a rebind the check still sees the
    // previous one. Nothing reaches the ARD until the assignment that follows.
    bound.dataPtr = TargetValue;
    ard.Record(number) = bound;
    return SQL_SUCCESS;
  });
}

KIT_ODBC_EXPORT SQLRETURN SQLFetch(SQLHSTMT StatementHandle) {
  return ApiCall<StmtHandle>(StatementHandle, [](StmtHandle& stmt) -> SQLRETURN { return Fetch(stmt); });
}

KIT_ODBC_EXPORT SQLRETURN SQLFetchScroll(SQLHSTMT StatementHandle, SQLSMALLINT FetchOrientation, SQLLEN) {
  return ApiCall<StmtHandle>(StatementHandle, [&](StmtHandle& stmt) -> SQLRETURN {
    // Fetch repeats this check, but making it here as well lets a wrong state be reported ahead of
    // a wrong orientation.
    CheckStatementState(stmt, StmtFunction::Fetch);
    // the cursor only moves forward
    if (FetchOrientation != SQL_FETCH_NEXT) ThrowOdbcError(DIAG_FETCH_TYPE_OUT_OF_RANGE, "Fetch type out of range");
    return Fetch(stmt);
  });
}

KIT_ODBC_EXPORT SQLRETURN SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT Col_or_Param_Num, SQLSMALLINT TargetType,
                                     SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
  return ApiCall<StmtHandle>(StatementHandle, [&](StmtHandle& stmt) -> SQLRETURN {
    CheckStatementState(stmt, StmtFunction::GetData);
    CheckColumnNumber(Col_or_Param_Num);
    // stmt.state is not changed here, so a further SQLGetData on the same row is checked against
    // the same state.
    return stmt.Cursor().GetData(Col_or_Param_Num, TargetType, TargetValue, BufferLength, StrLen_or_Ind, stmt.Ard(),
                                 stmt.Diag(), &stmt.Listener());
  });
}
