#include "Execution.h"

#include "DSIEnvPropertyKey.h"
#include "ExecutionParameters.h"
#include "RowDescription.h"
#include "StatementStates.h"

#include <utility>

namespace Kit {
namespace {

// Forgets the previous text: its cursor, its pending results and its executor, which goes back
// to the data engine that made it.
void Discard(StmtHandle& stmt) {
  stmt.Cursor().Close();
  if (stmt.Executor()) stmt.DataEngine().ReleaseExecutor(std::move(stmt.Executor()));
  stmt.CatalogResult().reset();
  DescribeColumns(stmt.Ird(), nullptr);
  stmt.prepared = false;
  stmt.state = StmtState::Allocated;
}

// The statement has no result any more: as prepared as it was.
void LeaveResults(StmtHandle& stmt) {
  DescribeColumns(stmt.Ird(), nullptr);
  stmt.state = stmt.prepared ? StmtState::Prepared : StmtState::Allocated;
}

}  // namespace

IResult* CurrentResult(StmtHandle& stmt) {
  if (stmt.CatalogResult()) return stmt.CatalogResult().get();
  if (!stmt.Executor()) return nullptr;
  IResults* results = stmt.Executor()->GetResults();
  return results == nullptr ? nullptr : results->GetCurrentResult();
}

void PrepareStatement(StmtHandle& stmt, std::string_view text, bool direct) {
  Discard(stmt);
  IDataEngine& engine = stmt.DataEngine();
  if (direct) engine.SetDirectExecute();
  stmt.Executor() = engine.Prepare(WString(text.data(), text.size(), ENC_UTF8));
  DescribeParameters(stmt);
  if (direct) return;
  // a prepared statement knows its result's columns before it runs
  IResult* result = CurrentResult(stmt);
  const bool rows = result != nullptr && result->GetResultType() == DSI_RESULT_SET;
  DescribeColumns(stmt.Ird(), rows ? result->GetSelectColumns() : nullptr);
  stmt.prepared = true;
  stmt.state = rows ? StmtState::PreparedWithResult : StmtState::Prepared;
}

SQLRETURN ExecuteStatement(StmtHandle& stmt) {
  stmt.Cursor().Close();
  // a failed execution leaves the statement as prepared as it was
  stmt.state = stmt.prepared ? StmtState::Prepared : StmtState::Allocated;
  stmt.Executor()->ClearCancel();
  const SQLRETURN rc = RunWithParameters(stmt);
  if (rc == SQL_NEED_DATA) {
    stmt.state = StmtState::NeedData;
    return rc;
  }
  if (rc == SQL_ERROR) return rc;  // no parameter set reached the driver: no result to enter
  EnterCurrentResult(stmt);
  return ExecutedOutcome(stmt, rc);
}

SQLRETURN ExecutedOutcome(StmtHandle& stmt, SQLRETURN rc) {
  if (rc != SQL_SUCCESS) return rc;
  IResult* result = CurrentResult(stmt);
  if (result == nullptr || result->GetResultType() != DSI_ROW_COUNT || !result->IsSearchedChange() ||
      result->GetRowCount() != 0)
    return rc;
  const AttributeData* version = stmt.Conn().Env().Environment().GetProperty(DSI_ENV_ODBC_VERSION);
  return version != nullptr && version->GetInt32Value() >= static_cast<int32_t>(SQL_OV_ODBC3) ? SQL_NO_DATA : rc;
}

void EnterCurrentResult(StmtHandle& stmt) {
  IResult* result = CurrentResult(stmt);
  if (result == nullptr || result->GetResultType() != DSI_RESULT_SET) {
    DescribeColumns(stmt.Ird(), nullptr);
    stmt.state = StmtState::Executed;
    return;
  }
  DescribeColumns(stmt.Ird(), result->GetSelectColumns());
  stmt.Cursor().Open(*result);
  stmt.state = StmtState::CursorOpen;
}

void OpenCatalogCursor(StmtHandle& stmt, std::unique_ptr<IResult> result) {
  Discard(stmt);
  stmt.CatalogResult() = std::move(result);
  EnterCurrentResult(stmt);
}

SQLRETURN MoveToNextResult(StmtHandle& stmt) {
  try {
    stmt.Cursor().Close();
    stmt.CatalogResult().reset();  // a catalog function has one result
    IResults* results = stmt.Executor() ? stmt.Executor()->GetResults() : nullptr;
    if (results == nullptr || !results->Next() || results->GetCurrentResult() == nullptr) {
      LeaveResults(stmt);
      return SQL_NO_DATA;
    }
  } catch (...) {
    // The rest of the current result could not be read, or the statement behind the next one
    // failed: as after a failed execution, nothing is left to read.
    LeaveResults(stmt);
    throw;
  }
  EnterCurrentResult(stmt);
  return SQL_SUCCESS;
}

}  // namespace Kit
