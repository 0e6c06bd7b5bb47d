// Query timers share one thread: arming and disarming one makes none, a disarmed timer never
// fires, the others fire once each, nearest deadline first, and disarming a timer waits for its
// expiry when that is under way.

#include "QueryTimer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::ptrdiff_t ThreadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return std::distance(begin(tasks), end(tasks));
}

TEST(QueryTimer, TimersShareOneThreadAndFireOnceInDeadlineOrder)
{
    std::mutex mutex;
    std::vector<std::string> fired;
    const auto record = [&](const char* name) {
        return [&mutex, &fired, name] {
            std::lock_guard<std::mutex> lock(mutex);
            fired.emplace_back(name);
        };
    };
    { const Kit::QueryTimer first(seconds(100), [] {}); }  // starts the shared thread, if nothing did
    const std::ptrdiff_t threads = ThreadCount();
    {
        std::vector<std::unique_ptr<Kit::QueryTimer>> armed;
        for (int i = 0; i < 100; ++i) {
            armed.push_back(std::make_unique<Kit::QueryTimer>(seconds(1), record("disarmed")));
        }
        EXPECT_EQ(ThreadCount(), threads);
    }
    {
        const Kit::QueryTimer later(seconds(2), record("later"));
        const Kit::QueryTimer sooner(seconds(1), record("sooner"));
        std::this_thread::sleep_for(milliseconds(2500));
    }
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(fired, (std::vector<std::string>{"sooner", "later"}));
}

TEST(QueryTimer, DisarmingWaitsForAnExpiryUnderWay)
{
    std::atomic<bool> expiring{false};
    std::atomic<bool> expired{false};
    {
        const Kit::QueryTimer timer(seconds(1), [&] {
            expiring = true;
            std::this_thread::sleep_for(milliseconds(300));
            expired = true;
        });
        for (int i = 0; i < 500 && !expiring; ++i) std::this_thread::sleep_for(milliseconds(10));
        ASSERT_TRUE(expiring);
    }
    EXPECT_TRUE(expired);
}

bool FiresWithinThreeSeconds()
{
    std::atomic<bool> fired{false};
    const Kit::QueryTimer timer(seconds(1), [&] { fired = true; });
    for (int i = 0; i < 300 && !fired; ++i) std::this_thread::sleep_for(milliseconds(10));
    return fired;
}

TEST(QueryTimer, AForkedChildHasATimerThreadOfItsOwn)
{
    // The parent's thread has started and waits: the fork finds it in no thread set-up of its own.
    ASSERT_TRUE(FiresWithinThreeSeconds());
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) _exit(FiresWithinThreeSeconds() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's timer never fired";
}

}  // namespace
