#pragma once
// Where SQLCancel and the query timeout reach a statement whose call waits on the server,
// from another thread: the executor of that call, known only while the call runs.

#include <condition_variable>
#include <mutex>

#include "IQueryExecutor.h"

namespace Kit {

enum class CancelReason { None, Application, Timeout };

class CancelPoint {
 public:
  // The calling thread is about to wait on the server through executor.
  void Enter(IQueryExecutor& executor);
  // The call is over: the executor may go, and nothing reaches it any more. Waits for the cancel
  // requests under way, which are short, so that none reaches what the connection runs next.
  void Leave();
  // Asks the server to cancel the running call; false when no call runs. The first reason of
  // one call is the one it reports.
  bool Cancel(CancelReason reason);
  // Why the running call was cancelled.
  CancelReason Reason() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_requestsDone;
  IQueryExecutor* m_running = nullptr;
  int m_requests = 0;  // cancel requests going out, without the lock
  CancelReason m_reason = CancelReason::None;
};

}  // namespace Kit
