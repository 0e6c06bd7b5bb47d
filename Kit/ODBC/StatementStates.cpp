/*
 * Decides from a statement's recorded state whether an ODBC function may run, and moves that state
 * back when a cursor closes. The small predicates group states that are treated alike, and
 * CheckStatementState combines them per function, returning quietly or throwing. It changes
 * nothing itself, so callers run it before they touch the statement; CloseCursor does the one
 * state change made here.
 */
#include "StatementStates.h"

#include "OdbcError.h"

namespace Kit {
namespace {

bool HasCursor(StmtState s) {
  return s == StmtState::CursorOpen || s == StmtState::CursorPositioned || s == StmtState::ExtendedFetch;
}

bool NeedsData(StmtState s) { return s == StmtState::NeedData || s == StmtState::MustPut || s == StmtState::CanPut; }

bool IsPrepared(StmtState s) { return s == StmtState::Prepared || s == StmtState::PreparedWithResult; }

[[noreturn]] void SequenceError() { ThrowOdbcError(DIAG_FUNC_SEQUENCE_ERROR, "Function sequence error"); }

[[noreturn]] void CursorStateError() { ThrowOdbcError(DIAG_INVALID_CURSOR_STATE, "Invalid cursor state"); }

}  // namespace

void CheckStatementState(const StmtHandle& stmt, StmtFunction function) {
  const StmtState s = stmt.state;
  // An executing statement refuses every function listed here, so the cases below need not
  // consider it.
  if (s == StmtState::Executing) SequenceError();
  const bool needsData = NeedsData(s);
  switch (function) {
    case StmtFunction::Prepare:
    case StmtFunction::ExecDirect:
    case StmtFunction::Catalog:
    case StmtFunction::SetCursorName:
      if (needsData) SequenceError();
      if (HasCursor(s)) CursorStateError();
      return;
    case StmtFunction::Execute:
      // Tests the flag, not the state: a prepared statement that has run is in Executed, yet may
      // be executed again.
      if (needsData || !stmt.prepared) SequenceError();
      if (HasCursor(s)) CursorStateError();
      return;
    case StmtFunction::Fetch:
    case StmtFunction::GetData:
      if (needsData || s == StmtState::Allocated || IsPrepared(s)) SequenceError();
      // The statement ran but left no cursor to read from, which is a cursor error, not a sequence
      // error.
      if (s == StmtState::Executed) CursorStateError();
      return;
    case StmtFunction::DescribeResult:
    case StmtFunction::BindOrDescribeParam:
      // Parameters and columns may be bound before anything is prepared; only describing a result
      // needs more than an allocated statement.
      if (needsData || (s == StmtState::Allocated && function == StmtFunction::DescribeResult)) SequenceError();
      return;
    case StmtFunction::RowCount:
      if (needsData || s == StmtState::Allocated || IsPrepared(s)) SequenceError();
      return;
    case StmtFunction::MoreResults:
      // without results there is no next one: SQL_NO_DATA (HasNoResults)
      if (needsData) SequenceError();
      return;
    case StmtFunction::CloseCursor:
      if (needsData) SequenceError();
      if (!HasCursor(s)) CursorStateError();
      return;
    case StmtFunction::ParamData:
      // MustPut is refused here but accepted by PutData, so a value needs a PutData call before
      // ParamData can move on.
      if (s != StmtState::NeedData && s != StmtState::CanPut) SequenceError();
      return;
    case StmtFunction::PutData:
      if (s != StmtState::MustPut && s != StmtState::CanPut) SequenceError();
      return;
    case StmtFunction::GetCursorName:
      if (needsData) SequenceError();
      return;
  }
}

bool HasNoResults(const StmtHandle& stmt) { return stmt.state == StmtState::Allocated || IsPrepared(stmt.state); }

bool AwaitsData(const StmtHandle& stmt) { return NeedsData(stmt.state); }

void CloseCursor(StmtHandle& stmt) {
  stmt.Cursor().Close();
  // Other states stay as they are. The flag picks the target: a prepared statement can be executed
  // again, a direct one starts over as Allocated.
  if (HasCursor(stmt.state) || stmt.state == StmtState::Executed)
    stmt.state = stmt.prepared ? StmtState::Prepared : StmtState::Allocated;
}

}  // namespace Kit
