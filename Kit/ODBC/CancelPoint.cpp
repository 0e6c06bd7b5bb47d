/*
 * Lets another thread cancel the call running between Enter and Leave. The mutex guards the
 * executor pointer, reason and request count, but is released while a request goes out; the count
 * keeps Leave waiting meanwhile.
 */
#include "CancelPoint.h"

namespace Kit {

void CancelPoint::Enter(IQueryExecutor& executor) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_running = &executor;
  m_reason = CancelReason::None;
}

void CancelPoint::Leave() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_requestsDone.wait(lock, [this] { return m_requests == 0; });
  m_running = nullptr;
}

bool CancelPoint::Cancel(CancelReason reason) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_running == nullptr) return false;
  if (m_reason == CancelReason::None) m_reason = reason;
  IQueryExecutor* const running = m_running;
  ++m_requests;
  lock.unlock();
  // Without the lock: the call, a second cancel and the question why stay free meanwhile.
  struct RequestDone {
    CancelPoint& point;
    // Runs even if CancelExecute throws; otherwise the count would stay above zero and Leave would
    // wait forever.
    ~RequestDone() {
      std::lock_guard<std::mutex> relock(point.m_mutex);
      if (--point.m_requests == 0) point.m_requestsDone.notify_all();
    }
  } done{*this};
  running->CancelExecute();
  return true;
}

CancelReason CancelPoint::Reason() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_reason;
}

}  // namespace Kit
