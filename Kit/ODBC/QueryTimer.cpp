#include "QueryTimer.h"

#include "NeverDestroyed.h"

#include <pthread.h>

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <new>
#include <thread>

namespace Kit {

using Clock = std::chrono::steady_clock;

namespace {

// The steady clock as of its last tick (a few milliseconds behind at most), read without asking
// the hardware: a deadline in whole seconds needs no finer clock, and every timed call reads it.
Clock::time_point CoarseNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return Clock::time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

}  // namespace

// The one thread of the process that fires expired timers, and the list of armed ones. Few
// timers are armed at once (one per statement call that waits on the server), so the thread
// walks the whole list when it wakes, and arming or disarming one costs no more than a lock.
class TimerThread {
 public:
  // Made on first use and never destroyed: statement calls may come from exit handlers.
  static TimerThread& Instance() {
    static NeverDestroyed<TimerThread> instance;
    return *instance;
  }

  TimerThread() {
    pthread_atfork(nullptr, nullptr, [] { Instance().ForgetTheParentsThreads(); });
  }

  void Arm(QueryTimer& timer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started) {
      std::thread(&TimerThread::Run, this).detach();
      m_started = true;
    }
    timer.m_next = m_armed;
    if (m_armed != nullptr) m_armed->m_previous = &timer;
    m_armed = &timer;
    timer.m_armed = true;
    // A thread that sleeps past this deadline must look again; one that wakes earlier finds it.
    if (timer.m_deadline < m_wakeAt) {
      m_wakeAt = timer.m_deadline;
      m_wake.notify_one();
    }
  }

  void Disarm(QueryTimer& timer) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The thread may wake for the deadline of a disarmed timer: it then finds nothing to do.
    if (timer.m_armed) {
      Unlink(timer);
      return;
    }
    m_fired.wait(lock, [this, &timer] { return m_firing != &timer; });
  }

 private:
  // A forked child runs only the thread that forked: the timer thread, and the timers other
  // threads had armed, stayed behind in the parent, and their lock may have been held there.
  // The child starts a timer thread of its own when it first arms a timer.
  void ForgetTheParentsThreads() {
    new (&m_mutex) std::mutex;
    new (&m_wake) std::condition_variable;
    new (&m_fired) std::condition_variable;
    m_started = false;
    m_armed = nullptr;
    m_firing = nullptr;
    m_wakeAt = Clock::time_point::max();
  }

  void Unlink(QueryTimer& timer) {
    if (timer.m_previous != nullptr) timer.m_previous->m_next = timer.m_next;
    if (timer.m_next != nullptr) timer.m_next->m_previous = timer.m_previous;
    if (m_armed == &timer) m_armed = timer.m_next;
    timer.m_previous = timer.m_next = nullptr;
    timer.m_armed = false;
  }

  [[noreturn]] void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      const Clock::time_point now = Clock::now();
      Clock::time_point next = Clock::time_point::max();
      QueryTimer* expired = nullptr;
      for (QueryTimer* timer = m_armed; timer != nullptr && expired == nullptr; timer = timer->m_next) {
        if (timer->m_deadline <= now) expired = timer;
        if (timer->m_deadline < next) next = timer->m_deadline;
      }
      if (expired != nullptr) {
        Fire(*expired, lock);
        continue;
      }
      // Woken for a timer that is gone since, the thread still sleeps until that deadline: the
      // timers armed after it expire later, and need not wake the thread, one per call.
      if (m_wakeAt > now && m_wakeAt < next) next = m_wakeAt;
      m_wakeAt = next;
      if (next == Clock::time_point::max()) {
        m_wake.wait(lock);
      } else {
        m_wake.wait_until(lock, next);
      }
    }
  }

  // Runs the timer's expiry without the lock, so that timers can be armed meanwhile; its
  // disarming waits for the end.
  void Fire(QueryTimer& timer, std::unique_lock<std::mutex>& lock) {
    Unlink(timer);
    m_firing = &timer;
    lock.unlock();
    try {
      timer.m_expire();
    } catch (...) {
      // the server could not be asked: the call ends as it would have without a timeout
    }
    lock.lock();
    m_firing = nullptr;
    m_fired.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_fired;
  bool m_started = false;
  QueryTimer* m_armed = nullptr;
  const QueryTimer* m_firing = nullptr;
  Clock::time_point m_wakeAt = Clock::time_point::max();  // when the thread looks at the list next
};

QueryTimer::QueryTimer(std::chrono::seconds after, std::function<void()> expire)
    : m_deadline(CoarseNow() + after), m_expire(std::move(expire)) {
  TimerThread::Instance().Arm(*this);
}

QueryTimer::~QueryTimer() { TimerThread::Instance().Disarm(*this); }

}  // namespace Kit
