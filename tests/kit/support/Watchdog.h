#pragma once
// Ends the test program with a message when what it guards does not end in time, so that a
// deadlock fails at once and says so, instead of hanging until the test runner gives up.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds limit)
        : m_thread([this, what = std::move(what), limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_ended.wait_for(lock, limit, [this] { return m_done; })) return;
              std::fprintf(stderr, "%s did not end within %lld s: deadlocked\n", what.c_str(),
                           static_cast<long long>(limit.count()));
              std::abort();
          })
    {
    }

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_one();
        m_thread.join();
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;  // last: starts once the rest is built
};
