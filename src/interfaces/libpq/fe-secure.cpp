// Transport of a connection's bytes: the TLS session when one is open, the
// plain socket otherwise. Writes never raise SIGPIPE in the application.

#include "libpq-int.h"

#include <cerrno>
#include <pthread.h>

namespace
{
sigset_t sigpipeSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}
} // namespace

ssize_t pqsecure_read(pg_conn* conn, void* ptr, size_t len)
{
    if (conn->ssl)
        return pgtls_read(conn, ptr, len);
    return recv(conn->socket, ptr, len, 0);
}

ssize_t pqsecure_write(pg_conn* conn, const void* ptr, size_t len)
{
    // The plain socket asks the kernel for no SIGPIPE, which spares two changes of the signal
    // mask per write; TLS writes through the library, so the mask guards them.
    if (!conn->ssl)
        return send(conn->socket, ptr, len, MSG_NOSIGNAL);

    sigset_t savedMask;
    bool sigpipePending;
    if (pq_block_sigpipe(&savedMask, &sigpipePending) < 0)
        return -1;
    bool gotEpipe = false;
    const ssize_t n = pgtls_write(conn, ptr, len, &gotEpipe);
    pq_reset_sigpipe(&savedMask, sigpipePending, gotEpipe);
    return n;
}

int pq_block_sigpipe(sigset_t* osigset, bool* sigpipePending)
{
    const sigset_t set = sigpipeSet();
    const int rc = pthread_sigmask(SIG_BLOCK, &set, osigset);
    if (rc != 0)
    {
        errno = rc;
        return -1;
    }

    // A SIGPIPE that was already blocked and pending belongs to someone else
    // and must not be consumed by pq_reset_sigpipe.
    *sigpipePending = false;
    if (sigismember(osigset, SIGPIPE))
    {
        sigset_t pending;
        if (sigpending(&pending) != 0)
            return -1;
        *sigpipePending = sigismember(&pending, SIGPIPE) == 1;
    }
    return 0;
}

void pq_reset_sigpipe(const sigset_t* osigset, bool sigpipePending, bool gotEpipe)
{
    const int savedErrno = errno;

    if (gotEpipe && !sigpipePending)
    {
        sigset_t pending;
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1)
        {
            const sigset_t set = sigpipeSet();
            int signo;
            sigwait(&set, &signo);
        }
    }
    pthread_sigmask(SIG_SETMASK, osigset, nullptr);

    errno = savedErrno;
}
