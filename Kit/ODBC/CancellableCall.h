#pragma once
// Runs a statement call that waits on the server (execution, fetching) so that SQLCancel and
// the statement's query timeout can reach it from another thread. A call that fails after
// either reports HY008 (cancelled) or HYT00 (timeout) first, then what the driver said; one that
// the connection timeout ended reports HYT01 instead.

#include <optional>

#include "Handles.h"
#include "QueryTimer.h"

namespace Kit {

class CancelScope {
 public:
  CancelScope(StmtHandle& stmt, IQueryExecutor& executor);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;
  // After the call failed: the record that says why it was cancelled, if it was.
  void ReportCancel();

 private:
  StmtHandle& m_stmt;
  std::optional<QueryTimer> m_timer;
};

template <typename Call>
auto RunCancellable(StmtHandle& stmt, Call&& call) -> decltype(call()) {
  IQueryExecutor* executor = stmt.Executor().get();
  if (executor == nullptr) return call();  // catalog results: no executor to cancel through
  CancelScope scope(stmt, *executor);
  try {
    return call();
  } catch (...) {
    scope.ReportCancel();
    throw;
  }
}

}  // namespace Kit
