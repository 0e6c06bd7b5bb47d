#include "CancelPoint.h"

namespace Kit {

void CancelPoint::Enter(IQueryExecutor& executor) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_running = &executor;
  m_reason = CancelReason::None;
}

void CancelPoint::Leave() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_running = nullptr;
}

bool CancelPoint::Cancel(CancelReason reason) {
  // held while the request goes out, so that Leave, and the executor's end, wait for it
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_running == nullptr) return false;
  if (m_reason == CancelReason::None) m_reason = reason;
  m_running->CancelExecute();
  return true;
}

CancelReason CancelPoint::Reason() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_reason;
}

}  // namespace Kit
