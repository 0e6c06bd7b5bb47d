// The connection's TLS session: reading and writing through it, its error
// texts and closing it.

#include "libpq-int.h"
#include "port.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <openssl/err.h>
#include <poll.h>

namespace
{
const size_t kErrorTextSize = 128;
char outOfMemoryText[] = "Out of memory allocating error description";

int clampLength(size_t len)
{
    return len > INT_MAX ? INT_MAX : static_cast<int>(len);
}

// The session needs to send (a renegotiation, for instance) before it can
// deliver more data: wait until the socket takes bytes instead of spinning.
bool waitUntilWritable(pg_conn* conn)
{
    pollfd pfd = {conn->socket, POLLOUT, 0};
    for (;;)
    {
        const int rc = poll(&pfd, 1, -1);
        if (rc > 0)
            return true;
        if (rc < 0 && errno != EINTR)
            return false;
    }
}

void setSyscallError(pg_conn* conn, ssize_t n)
{
    if (n == -1)
    {
        const int savedErrno = errno;
        char sebuf[256];
        printfPQExpBuffer(&conn->errorMessage, "SSL SYSCALL error: %s\n",
                          pqStrerror(savedErrno, sebuf, sizeof(sebuf)));
        errno = savedErrno;
        return;
    }
    printfPQExpBuffer(&conn->errorMessage, "SSL SYSCALL error: EOF detected\n");
    errno = ECONNRESET;
}

void setLibraryError(pg_conn* conn)
{
    char* err = SSLerrmessage();
    printfPQExpBuffer(&conn->errorMessage, "SSL error: %s\n", err);
    SSLerrfree(err);
    errno = ECONNRESET;
}

// Maps the outcome of SSL_read or SSL_write that did not succeed and did not
// ask to wait; returns -1 with errno set.
ssize_t failedTransfer(pg_conn* conn, int err, ssize_t n, bool* gotEpipe)
{
    switch (err)
    {
    case SSL_ERROR_SYSCALL:
        setSyscallError(conn, n);
        *gotEpipe = n == -1 && errno == EPIPE;
        break;
    case SSL_ERROR_SSL:
        setLibraryError(conn);
        break;
    case SSL_ERROR_ZERO_RETURN:
        errno = ECONNRESET;
        break;
    default:
        printfPQExpBuffer(&conn->errorMessage, "unrecognized SSL error code: %d\n", err);
        break;
    }
    return -1;
}
} // namespace

ssize_t pgtls_read(pg_conn* conn, void* ptr, size_t len)
{
    sigset_t savedMask;
    bool sigpipePending;
    if (pq_block_sigpipe(&savedMask, &sigpipePending) < 0)
        return -1;

    bool gotEpipe = false;
    ssize_t n;
    for (;;)
    {
        // A stale error left in this thread's queue would be taken for ours.
        ERR_clear_error();
        n = SSL_read(conn->ssl, ptr, clampLength(len));
        const int err = SSL_get_error(conn->ssl, static_cast<int>(n));
        if (err == SSL_ERROR_NONE)
            break;
        if (err == SSL_ERROR_WANT_READ)
        {
            n = 0;
            break;
        }
        if (err == SSL_ERROR_WANT_WRITE && waitUntilWritable(conn))
            continue;
        if (err == SSL_ERROR_WANT_WRITE)
            n = failedTransfer(conn, SSL_ERROR_SYSCALL, -1, &gotEpipe);
        else
            n = failedTransfer(conn, err, n, &gotEpipe);
        break;
    }

    pq_reset_sigpipe(&savedMask, sigpipePending, gotEpipe);
    return n;
}

ssize_t pgtls_write(pg_conn* conn, const void* ptr, size_t len, bool* gotEpipe)
{
    ERR_clear_error();
    const ssize_t n = SSL_write(conn->ssl, ptr, clampLength(len));
    const int err = SSL_get_error(conn->ssl, static_cast<int>(n));
    if (err == SSL_ERROR_NONE)
        return n;
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE)
        return 0;
    return failedTransfer(conn, err, n, gotEpipe);
}

bool pgtls_read_pending(pg_conn* conn)
{
    return SSL_pending(conn->ssl) > 0;
}

void pqsecure_close(pg_conn* conn)
{
    if (conn->ssl)
    {
        sigset_t savedMask;
        bool sigpipePending = false;
        const bool blocked = pq_block_sigpipe(&savedMask, &sigpipePending) == 0;
        SSL_shutdown(conn->ssl);
        SSL_free(conn->ssl);
        conn->ssl = nullptr;
        // The shutdown may have met a closed socket; its SIGPIPE is ours.
        if (blocked)
            pq_reset_sigpipe(&savedMask, sigpipePending, true);
    }
    X509_free(conn->peerCertificate);
    conn->peerCertificate = nullptr;
}

char* SSLerrmessage()
{
    char* text = static_cast<char*>(malloc(kErrorTextSize));
    if (!text)
        return outOfMemoryText;

    const unsigned long code = ERR_get_error();
    if (code == 0)
    {
        snprintf(text, kErrorTextSize, "No SSL error reported");
        return text;
    }
    const char* reason = ERR_reason_error_string(code);
    if (reason)
        snprintf(text, kErrorTextSize, "%s", reason);
    else
        snprintf(text, kErrorTextSize, "SSL error code %lu", code);
    return text;
}

void SSLerrfree(char* buf)
{
    if (buf != outOfMemoryText)
        free(buf);
}
