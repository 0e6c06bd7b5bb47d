/*
 * Makes a statement's server call cancellable for the lifetime of a CancelScope, with a timer when
 * a query timeout is set. ReportCancel later turns the recorded reason into a diagnostic.
 */
#include "CancellableCall.h"

#include "DSIStmtPropertyKey.h"
#include "ErrorRecords.h"
#include "MessageText.h"
#include "SessionLock.h"

namespace Kit {
namespace {

// Zero, or no stored value, means no time limit, and the constructor starts no timer.
std::chrono::seconds QueryTimeout(IStatement& statement) {
  const AttributeData* value = statement.GetProperty(DSI_STMT_QUERY_TIMEOUT);
  return std::chrono::seconds(value == nullptr ? 0 : value->GetUIntNativeValue());
}

}  // namespace

CancelScope::CancelScope(StmtHandle& stmt, IQueryExecutor& executor) : m_stmt(stmt) {
  stmt.Canceller().Enter(executor);
  const std::chrono::seconds timeout = QueryTimeout(stmt.Statement());
  if (timeout.count() == 0) return;
  try {
    CancelPoint& canceller = stmt.Canceller();
    m_timer.emplace(timeout, [&canceller] { canceller.Cancel(CancelReason::Timeout); });
  } catch (...) {
    // A constructor that throws gets no destructor call, so the executor has to be withdrawn here.
    stmt.Canceller().Leave();
    throw;
  }
}

CancelScope::~CancelScope() {
  m_timer.reset();  // first: a timer firing now still finds the executor
  m_stmt.Canceller().Leave();
}

void CancelScope::ReportCancel() {
  // A session that stopped answering ends the call whatever a cancel asked: that comes first.
  if (ReportWaitTimeout(m_stmt.Conn(), m_stmt.Diag())) return;
  switch (m_stmt.Canceller().Reason()) {
    case CancelReason::Application:
      m_stmt.Diag().Add(MakeRecord("HY008", 0, KitMessageText("Operation canceled"), -1, -1));
      break;
    case CancelReason::Timeout:
      m_stmt.Diag().Add(MakeRecord("HYT00", 0, KitMessageText("Timeout expired"), -1, -1));
      break;
    case CancelReason::None:
      break;
  }
}

}  // namespace Kit
