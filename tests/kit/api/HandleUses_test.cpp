// The marks of the handles that calls use: freeing waits for every thread that marked the
// handle, and only for those; a thread that ends gives its record of marks back.

#include "HandleUses.h"
#include "KitSession.h"

#include <gtest/gtest.h>
#include <pthread.h>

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

// A statement freed as its thread ends, by a pthread key's destructor or a thread_local holder's,
// after the thread's own calls or as its only call: every thread gives its record back.
class RecordsOfEndedThreads : public KitConnection {
protected:
    enum class Holder { ThreadKey, ThreadLocal };

    static void FreeStatement(void* stmt)
    {
        s_freed += SQLFreeHandle(SQL_HANDLE_STMT, stmt) == SQL_SUCCESS;
    }

    struct LocalHolder {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        ~LocalHolder() { FreeStatement(stmt); }
    };

    static LocalHolder& ThisThreadsHolder()
    {
        thread_local LocalHolder holder;
        return holder;
    }

    static std::atomic<int> s_freed;
};

std::atomic<int> RecordsOfEndedThreads::s_freed{0};

TEST_F(RecordsOfEndedThreads, AreGivenBackWhateverFreesTheStatement)
{
    ConnectToMock(m_dbc);
    pthread_key_t key{};
    ASSERT_EQ(0, pthread_key_create(&key, FreeStatement));
    const int base = Kit::HandleUses::RecordsTaken();
    constexpr int THREADS = 500;
    for (Holder holder : {Holder::ThreadKey, Holder::ThreadLocal}) {
        for (bool callsBefore : {true, false}) {
            s_freed = 0;
            for (int i = 0; i < THREADS; ++i) {
                SQLHSTMT given = SQL_NULL_HSTMT;
                if (!callsBefore) {
                    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &given));
                }
                std::thread([&] {
                    // made before the thread's first call, so destroyed after whatever that call made
                    LocalHolder* local = holder == Holder::ThreadLocal ? &ThisThreadsHolder() : nullptr;
                    SQLHSTMT stmt = given;
                    if (callsBefore) SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
                    if (local != nullptr) {
                        local->stmt = stmt;
                    } else {
                        pthread_setspecific(key, stmt);
                    }
                }).join();
            }
            EXPECT_EQ(THREADS, s_freed.load()) << static_cast<int>(holder) << " " << callsBefore;
            EXPECT_EQ(base, Kit::HandleUses::RecordsTaken()) << static_cast<int>(holder) << " " << callsBefore;
        }
    }
    pthread_key_delete(key);
}

}  // namespace
