/*
 * Exercises the plain-socket read and write wrappers on local socket pairs, with no server
 * involved. The write tests fix the calling thread's SIGPIPE state first, send one byte to a
 * socket whose peer is closed, and then look at the return value, the pending set and the blocked
 * mask. The read test takes a closed peer's last bytes and then expects end of stream.
 */
#include "libpq-int.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Runs the test body with SIGPIPE at its default action (ending the process)
// and a chosen blocked state, and restores both afterwards.
class SigpipeState
{
public:
    explicit SigpipeState(bool blocked)
    {
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &dfl, &savedAction_);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, &savedMask_);
    }
    ~SigpipeState()
    {
        pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
        sigaction(SIGPIPE, &savedAction_, nullptr);
    }

private:
    struct sigaction savedAction_;
    sigset_t savedMask_;
};

bool sigpipePending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipeBlocked()
{
    sigset_t mask;
    // With a null new set the first argument is ignored, so this just reads the calling thread's
    // mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

// A connection whose socket's peer has already gone away.
struct ClosedPeer
{
    pg_conn conn{};
    ClosedPeer()
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            ADD_FAILURE() << "socketpair failed";
        // With this end closed, a write on the other one fails with EPIPE and would normally raise
        // SIGPIPE.
        close(fds[1]);
        conn.socket = fds[0];
        initPQExpBuffer(&conn.errorMessage);
    }
    ~ClosedPeer()
    {
        close(conn.socket);
        termPQExpBuffer(&conn.errorMessage);
    }
};
} // namespace

TEST(SecureWrite, ClosedPeerGivesEpipeWithoutSignal)
{
    SigpipeState state(false);
    ClosedPeer peer;
    errno = 0;
    EXPECT_EQ(pqsecure_write(&peer.conn, "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_FALSE(sigpipePending());
    EXPECT_FALSE(sigpipeBlocked());
}

TEST(SecureWrite, ApplicationsPendingSigpipeIsLeftAlone)
{
    SigpipeState state(true);
    pthread_kill(pthread_self(), SIGPIPE);
    ASSERT_TRUE(sigpipePending());

    ClosedPeer peer;
    EXPECT_EQ(pqsecure_write(&peer.conn, "x", 1), -1);
    EXPECT_TRUE(sigpipePending());
    EXPECT_TRUE(sigpipeBlocked());

    // The pending signal must be consumed here: the destructor restores the mask before the
    // action, so a SIGPIPE unblocked there would still meet the default action and end the test
    // program.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    int signo;
    sigwait(&set, &signo);
}

TEST(SecureRead, PlainSocketDeliversBytesAndEndOfStream)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    pg_conn conn{};
    conn.socket = fds[0];
    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    // Bytes already sent stay readable after the close, so the first read gives 3 and the next one
    // 0.
    close(fds[1]);

    char buf[8];
    EXPECT_EQ(pqsecure_read(&conn, buf, sizeof(buf)), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(pqsecure_read(&conn, buf, sizeof(buf)), 0);
    close(fds[0]);
}
