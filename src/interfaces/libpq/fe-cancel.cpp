#include "libpq-int.h"
#include "port.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
const uint32_t kCancelRequestCode = 80877102;  // 1234 * 65536 + 5678
// A cancel is asked for by a caller that cannot wait long (an application's
// cancel, a query timeout), for a session that may have stopped answering: the
// connect and the wait for the server's close are short. A server that answers
// closes within milliseconds, and by then has acted on the request, so that it
// cannot reach the session's next statement; one that does not gets the
// request all the same.
const int kConnectTimeoutMs = 1000;
const int kCloseWaitMs = 500;

void putInt32(unsigned char* out, uint32_t value)
{
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

// poll() on one socket, repeated on EINTR; > 0 ready, 0 timed out, < 0 failed.
int waitFor(int sock, short events, int timeoutMs)
{
    pollfd p{sock, events, 0};
    int rc;
    do
        rc = poll(&p, 1, timeoutMs);
    while (rc < 0 && errno == EINTR);
    return rc;
}

// Non-blocking connect bounded by kConnectTimeoutMs; errno set on failure.
bool connectBounded(int sock, const sockaddr_storage& address, socklen_t length)
{
    const int flags = fcntl(sock, F_GETFL);
    if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    int rc;
    do
        rc = connect(sock, reinterpret_cast<const sockaddr*>(&address), length);
    while (rc < 0 && errno == EINTR);
    if (rc == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    const int ready = waitFor(sock, POLLOUT, kConnectTimeoutMs);
    if (ready == 0)
        errno = ETIMEDOUT;
    if (ready <= 0)
        return false;
    int pending = 0;
    socklen_t size = sizeof pending;
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &pending, &size) < 0)
        return false;
    errno = pending;
    return pending == 0;
}

bool sendRequest(int sock, int32_t backendPid, int32_t cancelKey)
{
    unsigned char packet[16];
    putInt32(packet, 16);
    putInt32(packet + 4, kCancelRequestCode);
    putInt32(packet + 8, static_cast<uint32_t>(backendPid));
    putInt32(packet + 12, static_cast<uint32_t>(cancelKey));
    for (;;)
    {
        const ssize_t sent = send(sock, packet, sizeof packet, MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(sizeof packet))
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN && waitFor(sock, POLLOUT, kConnectTimeoutMs) > 0)
            continue;
        if (sent >= 0)
            errno = EIO;
        return false;
    }
}

// The server closes the connection once it has the request; the outcome of
// this read does not matter, only that it is bounded.
void awaitServerClose(int sock)
{
    if (waitFor(sock, POLLIN, kCloseWaitMs) > 0)
    {
        char c;
        while (recv(sock, &c, 1, 0) < 0 && errno == EINTR)
        {
        }
    }
}

void reportFailure(char* errbuf, int errbufsize, const char* text, int errorNumber)
{
    if (errbufsize <= 0)
        return;
    const size_t size = static_cast<size_t>(errbufsize);
    size_t used = strlen(text);
    if (used > size - 1)
        used = size - 1;
    memcpy(errbuf, text, used);
    errbuf[used] = '\0';
    if (size - used - 1 < 2)
        return;
    char systemText[256];
    const char* reason = pqStrerror(errorNumber, systemText, sizeof systemText);
    size_t room = size - used - 2;  // leave space for the newline and the NUL
    size_t reasonLength = strlen(reason);
    if (reasonLength > room)
        reasonLength = room;
    memcpy(errbuf + used, reason, reasonLength);
    errbuf[used + reasonLength] = '\n';
    errbuf[used + reasonLength + 1] = '\0';
}

int internal_cancel(const sockaddr_storage& address, socklen_t length, int32_t backendPid, int32_t cancelKey,
                    char* errbuf, int errbufsize)
{
    const int savedErrno = errno;
    const char* failure = nullptr;
    const int sock = socket(address.ss_family, SOCK_STREAM, 0);
    if (sock < 0)
        failure = "PQcancel() -- socket() failed: ";
    else if (!connectBounded(sock, address, length))
        failure = "PQcancel() -- connect() failed: ";
    else if (!sendRequest(sock, backendPid, cancelKey))
        failure = "PQcancel() -- send() failed: ";
    else
        awaitServerClose(sock);
    if (failure)
        reportFailure(errbuf, errbufsize, failure, errno);
    if (sock >= 0)
        close(sock);
    errno = savedErrno;
    return failure ? 0 : 1;
}
} // namespace

pg_cancel_handle* PQgetCancel(pg_conn* conn)
{
    if (!conn || conn->socket < 0)
        return nullptr;
    pg_cancel_handle* cancel = static_cast<pg_cancel_handle*>(calloc(1, sizeof(pg_cancel_handle)));
    if (!cancel)
        return nullptr;
    memcpy(&cancel->serverAddress, &conn->serverAddress.addr, sizeof cancel->serverAddress);
    cancel->serverAddressLength = conn->serverAddress.length;
    cancel->backendPid = conn->backendPid;
    cancel->cancelKey = conn->cancelKey;
    cancel->conn = conn;
    return cancel;
}

int PQcancel(pg_cancel_handle* cancel, char* errbuf, int errbufsize)
{
    if (!cancel)
    {
        if (errbufsize > 0)
        {
            strncpy(errbuf, "PQcancel() -- no cancel object supplied", errbufsize - 1);
            errbuf[errbufsize - 1] = '\0';
        }
        return 0;
    }
    return internal_cancel(cancel->serverAddress, cancel->serverAddressLength, cancel->backendPid, cancel->cancelKey,
                           errbuf, errbufsize);
}

void PQfreeCancel(pg_cancel_handle* cancel)
{
    free(cancel);
}
