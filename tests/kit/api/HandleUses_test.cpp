// The marks of the handles that calls use: freeing waits for every thread that marked the
// handle, and only for those.

#include "HandleUses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(HandleUses, FreeingWaitsUntilEveryCallThatMarkedTheHandleLetsGo)
{
    long handle = 0;
    long other = 0;
    std::atomic<bool> marked{false};
    std::atomic<bool> released{false};
    std::thread call([&] {
        Kit::HandleUses::ThreadMarks* mine = Kit::HandleUses::Mark(&other);
        ASSERT_NE(mine, nullptr);
        ASSERT_EQ(Kit::HandleUses::Mark(&handle), mine);  // nested in a call on another handle
        marked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = true;
        Kit::HandleUses::Unmark(mine);
        Kit::HandleUses::Unmark(mine);
    });
    while (!marked) {
        std::this_thread::yield();
    }
    Kit::HandleUses::AwaitNone(&handle);
    EXPECT_TRUE(released);
    call.join();
    // a thread that ended holds nothing
    Kit::HandleUses::AwaitNone(&other);
}

TEST(HandleUses, AHandleMarkedByNoOneIsFreedAtOnce)
{
    long handle = 0;
    long other = 0;
    Kit::HandleUses::ThreadMarks* mine = Kit::HandleUses::Mark(&other);
    ASSERT_NE(mine, nullptr);
    Kit::HandleUses::AwaitNone(&handle);
    Kit::HandleUses::Unmark(mine);
}

}  // namespace
