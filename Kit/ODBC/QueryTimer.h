#pragma once
// A statement's query timeout. All timers of the process share one thread, started by the first
// one and never stopped (calls from exit handlers still time out), that sleeps until the nearest
// deadline: arming and disarming a timer takes a lock, and makes no thread.

#include <chrono>
#include <functional>

namespace Kit {

class QueryTimer {
 public:
  // expire runs on the timers' thread, unless the timer is destroyed first; it must not wait
  // long, since the other timers wait for it.
  QueryTimer(std::chrono::seconds after, std::function<void()> expire);
  // Disarms the timer, and waits for an expiry already under way.
  ~QueryTimer();
  QueryTimer(const QueryTimer&) = delete;
  QueryTimer& operator=(const QueryTimer&) = delete;

 private:
  friend class TimerThread;

  std::chrono::steady_clock::time_point m_deadline;
  std::function<void()> m_expire;
  // The armed timers form a list; a timer leaves it when it expires or is disarmed.
  bool m_armed = false;
  QueryTimer* m_previous = nullptr;
  QueryTimer* m_next = nullptr;
};

}  // namespace Kit
