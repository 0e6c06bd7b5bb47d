#pragma once
// A statement's query timeout: a thread of its own that fires once the time is up, unless the
// call ended first.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Kit {

class QueryTimer {
 public:
  QueryTimer(std::chrono::seconds after, std::function<void()> expire);
  // Stops the timer, and waits for an expiry already under way.
  ~QueryTimer();
  QueryTimer(const QueryTimer&) = delete;
  QueryTimer& operator=(const QueryTimer&) = delete;

 private:
  void Run(std::chrono::steady_clock::time_point deadline);

  std::function<void()> m_expire;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopped = false;
  std::thread m_thread;  // last: starts once the rest is built
};

}  // namespace Kit
