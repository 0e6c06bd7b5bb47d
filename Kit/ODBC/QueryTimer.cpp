#include "QueryTimer.h"

namespace Kit {

QueryTimer::QueryTimer(std::chrono::seconds after, std::function<void()> expire)
    : m_expire(std::move(expire)),
      m_thread(&QueryTimer::Run, this, std::chrono::steady_clock::now() + after) {}

QueryTimer::~QueryTimer() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
  }
  m_wake.notify_one();
  m_thread.join();
}

void QueryTimer::Run(std::chrono::steady_clock::time_point deadline) {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_wake.wait_until(lock, deadline, [this] { return m_stopped; })) return;
  }
  m_expire();
}

}  // namespace Kit
