// Byte-level I/O of a connection: typed values out of the input buffer,
// messages built in the output buffer, moving bytes between the buffers and
// the socket, and waiting for the socket.

#include "libpq-int.h"
#include "port.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Whole blocks of this size are sent as soon as they are ready.
const int kSendBlock = 8192;
// Room kept free in the input buffer before each read.
const int kReadSpace = 8192;
// Below this much free space a read is not worth trying.
const int kMinReadSpace = 100;
// Past this much buffered data a long message is read without returning.
const int kLongMessage = 32768;

#ifdef POLLRDHUP
// The peer's end of the stream, reported even while bytes it sent before are still unread.
const short kPeerClosedEvent = POLLRDHUP;
#else
const short kPeerClosedEvent = 0;
#endif

const char kServerClosedText[] =
    "server closed the connection unexpectedly\n"
    "\tThis probably means the server terminated abnormally\n"
    "\tbefore or while processing the request.\n";

int availableInput(const pg_conn* conn)
{
    return conn->inputEnd - conn->inputCursor;
}

// The smallest size reached from current by doubling that holds needed, or 0.
int doubledSize(int current, int needed)
{
    if (current <= 0)
        return 0;
    int size = current;
    while (size < needed)
    {
        if (size > INT_MAX / 2)
            return 0;
        size *= 2;
    }
    return size;
}

// The smallest size reached from current in 8192-byte steps that holds needed, or 0.
int steppedSize(int current, int needed)
{
    int size = current;
    while (size < needed)
    {
        if (size > INT_MAX - 8192)
            return 0;
        size += 8192;
    }
    return size;
}

// Grows *buffer to hold needed bytes, keeping its contents. The old buffer
// stays valid when growing fails.
bool growBuffer(char** buffer, int* bufferSize, int needed)
{
    if (needed <= *bufferSize)
        return true;
    const int doubled = doubledSize(*bufferSize, needed);
    if (doubled > 0)
    {
        if (char* grown = static_cast<char*>(realloc(*buffer, doubled)))
        {
            *buffer = grown;
            *bufferSize = doubled;
            return true;
        }
    }
    const int stepped = steppedSize(*bufferSize, needed);
    if (stepped > 0)
    {
        if (char* grown = static_cast<char*>(realloc(*buffer, stepped)))
        {
            *buffer = grown;
            *bufferSize = stepped;
            return true;
        }
    }
    return false;
}

int pqPutMsgBytes(const void* buf, size_t len, pg_conn* conn)
{
    if (len > static_cast<size_t>(INT_MAX - conn->messageEnd))
    {
        printfPQExpBuffer(&conn->errorMessage, "cannot allocate memory for output buffer\n");
        return -1;
    }
    if (pqCheckOutBufferSpace(conn->messageEnd + static_cast<int>(len), conn))
        return -1;
    memcpy(conn->outputBuffer + conn->messageEnd, buf, len);
    conn->messageEnd += static_cast<int>(len);
    return 0;
}

// Sends the first len bytes of the output buffer; the bytes after them stay
// queued. While waiting for the socket, whatever the server sends is read,
// so that a server blocked on its own output cannot deadlock the exchange.
int pqSendSome(pg_conn* conn, int len)
{
    if (conn->socket < 0)
    {
        printfPQExpBuffer(&conn->errorMessage, "connection not open\n");
        return -1;
    }

    const char* ptr = conn->outputBuffer;
    int remaining = conn->outputCount;
    int result = 0;
    while (len > 0)
    {
        errno = 0;
        const ssize_t sent = pqsecure_write(conn, ptr, static_cast<size_t>(len));
        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
            {
                // The socket stays open: what the server sent before
                // closing may still be read.
                pqSetSendFailure(conn, errno);
                conn->outputCount = 0;
                return -1;
            }
        }
        else
        {
            ptr += sent;
            len -= static_cast<int>(sent);
            remaining -= static_cast<int>(sent);
        }

        if (len > 0 && (pqReadData(conn) < 0 || pqWait(1, 1, conn) != 0))
        {
            result = -1;
            break;
        }
    }

    memmove(conn->outputBuffer, ptr, remaining);
    conn->outputCount = remaining;
    return result;
}

// Moves the unconsumed input to the front of the buffer.
void leftJustifyInput(pg_conn* conn)
{
    if (conn->inputStart >= conn->inputEnd)
    {
        conn->inputStart = conn->inputCursor = conn->inputEnd = 0;
        return;
    }
    if (conn->inputStart == 0)
        return;
    memmove(conn->inputBuffer, conn->inputBuffer + conn->inputStart, conn->inputEnd - conn->inputStart);
    conn->inputEnd -= conn->inputStart;
    conn->inputCursor -= conn->inputStart;
    conn->inputStart = 0;
}

// Makes room for a read; false when there is too little space even after
// trying to grow (the growth failure text then stands).
bool makeReadSpace(pg_conn* conn)
{
    if (conn->inputBufferSize - conn->inputEnd >= kReadSpace)
        return true;
    const int needed = conn->inputEnd > INT_MAX - kReadSpace ? INT_MAX : conn->inputEnd + kReadSpace;
    if (pqCheckInBufferSpace(needed, conn) == 0)
        return true;
    return conn->inputBufferSize - conn->inputEnd >= kMinReadSpace;
}

// One read into the free space, retried on EINTR. errno is cleared first so
// that a zero-byte read never carries an earlier call's error.
ssize_t readOnce(pg_conn* conn)
{
    for (;;)
    {
        errno = 0;
        const ssize_t n = pqsecure_read(conn, conn->inputBuffer + conn->inputEnd,
                                        static_cast<size_t>(conn->inputBufferSize - conn->inputEnd));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

void setReceiveFailure(pg_conn* conn, int err)
{
    char sebuf[256];
    printfPQExpBuffer(&conn->errorMessage, "could not receive data from server: %s\n",
                      pqStrerror(err, sebuf, sizeof(sebuf)));
}

// The server has gone: the connection is closed and marked bad.
int connectionClosed(pg_conn* conn)
{
    printfPQExpBuffer(&conn->errorMessage, "%s", kServerClosedText);
    pqAbandonConnection(conn);
    return -1;
}

// A plain read gave zero bytes: the socket is either not readable after all
// or at its end. One more read tells which.
int confirmEndOfStream(pg_conn* conn)
{
    const int ready = pqReadReady(conn);
    if (ready == 0)
        return 0;
    if (ready < 0)
        return connectionClosed(conn);

    const ssize_t n = readOnce(conn);
    if (n > 0)
    {
        conn->inputEnd += static_cast<int>(n);
        return 1;
    }
    if (n == 0 || errno == ECONNRESET)
        return connectionClosed(conn);
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return 0;
    setReceiveFailure(conn, errno);
    return -1;
}
} // namespace

// ---- Getters ----

int pqGetc(char* result, pg_conn* conn)
{
    if (availableInput(conn) < 1)
        return -1;
    *result = conn->inputBuffer[conn->inputCursor++];
    return 0;
}

int pqGets(PQExpBuffer buf, pg_conn* conn)
{
    const char* text;
    if (pqGetsInPlace(&text, conn))
        return -1;
    resetPQExpBuffer(buf);
    appendBinaryPQExpBuffer(buf, text, static_cast<size_t>(conn->inputBuffer + conn->inputCursor - 1 - text));
    return 0;
}

int pqGetsInPlace(const char** text, pg_conn* conn)
{
    const char* start = conn->inputBuffer + conn->inputCursor;
    const void* nul = memchr(start, '\0', static_cast<size_t>(availableInput(conn)));
    if (!nul)
        return -1;
    *text = start;
    conn->inputCursor += static_cast<int>(static_cast<const char*>(nul) - start) + 1;
    return 0;
}

int pqGetnchar(void* s, size_t len, pg_conn* conn)
{
    if (len > static_cast<size_t>(availableInput(conn)))
        return -1;
    memcpy(s, conn->inputBuffer + conn->inputCursor, len);
    conn->inputCursor += static_cast<int>(len);
    return 0;
}

int pqGetIntOfUnsupportedSize(size_t bytes, pg_conn* conn)
{
    pqInternalNotice(&conn->noticeHooks, "integer of size %lu not supported by pqGetInt",
                     static_cast<unsigned long>(bytes));
    return -1;
}

int pqGetInt64(uint64_t* result, pg_conn* conn)
{
    uint32_t words[2];
    if (pqGetnchar(words, sizeof(words), conn))
        return -1;
    *result = (static_cast<uint64_t>(ntohl(words[0])) << 32) | ntohl(words[1]);
    return 0;
}

// ---- Putters ----

int pqPutMsgStart(char msgType, pg_conn* conn)
{
    if (conn->outputCount > INT_MAX - 5)
    {
        printfPQExpBuffer(&conn->errorMessage, "cannot allocate memory for output buffer\n");
        return -1;
    }
    int lengthPos = conn->outputCount;
    if (msgType)
        lengthPos++;
    if (pqCheckOutBufferSpace(lengthPos + 4, conn))
        return -1;
    if (msgType)
        conn->outputBuffer[conn->outputCount] = msgType;
    conn->messageStart = lengthPos;
    conn->messageEnd = lengthPos + 4;
    return 0;
}

int pqPutc(char c, pg_conn* conn)
{
    return pqPutMsgBytes(&c, 1, conn);
}

int pqPuts(const char* s, pg_conn* conn)
{
    return pqPutMsgBytes(s, strlen(s) + 1, conn);
}

int pqPutnchar(const void* s, size_t len, pg_conn* conn)
{
    return pqPutMsgBytes(s, len, conn);
}

int pqPutInt(int value, size_t bytes, pg_conn* conn)
{
    if (bytes == 2)
    {
        const uint16_t v16 = htons(static_cast<uint16_t>(value));
        return pqPutMsgBytes(&v16, 2, conn);
    }
    if (bytes == 4)
    {
        const uint32_t v32 = htonl(static_cast<uint32_t>(value));
        return pqPutMsgBytes(&v32, 4, conn);
    }
    pqInternalNotice(&conn->noticeHooks, "integer of size %lu not supported by pqPutInt",
                     static_cast<unsigned long>(bytes));
    return -1;
}

int pqPutInt64(uint64_t value, pg_conn* conn)
{
    const uint32_t words[2] = {htonl(static_cast<uint32_t>(value >> 32)), htonl(static_cast<uint32_t>(value))};
    return pqPutMsgBytes(words, sizeof(words), conn);
}

bool pqPutWouldSend(const pg_conn* conn, int bytes) { return conn->outputCount + bytes >= kSendBlock; }

int pqPutMsgEnd(pg_conn* conn)
{
    const uint32_t length = htonl(static_cast<uint32_t>(conn->messageEnd - conn->messageStart));
    memcpy(conn->outputBuffer + conn->messageStart, &length, 4);
    conn->outputCount = conn->messageEnd;

    if (conn->outputCount >= kSendBlock)
    {
        const int toSend = conn->outputCount - conn->outputCount % kSendBlock;
        if (pqSendSome(conn, toSend) < 0)
            return -1;
    }
    return 0;
}

// ---- Buffer growth ----

int pqCheckInBufferSpace(int bytesNeeded, pg_conn* conn)
{
    // Consumed bytes count as room: a message straddling the end of a full buffer moves to
    // the front instead of doubling the buffer, so a long result does not grow it without bound.
    if (bytesNeeded > conn->inputBufferSize && conn->inputStart > 0)
    {
        bytesNeeded -= conn->inputStart;
        leftJustifyInput(conn);
        if (bytesNeeded <= conn->inputBufferSize)
            return 0;
    }
    if (growBuffer(&conn->inputBuffer, &conn->inputBufferSize, bytesNeeded))
        return 0;
    printfPQExpBuffer(&conn->errorMessage, "cannot allocate memory for input buffer\n");
    return -1;
}

int pqCheckOutBufferSpace(int bytesNeeded, pg_conn* conn)
{
    // Checked here first: every byte a message puts passes this way, and it nearly always fits.
    if (bytesNeeded <= conn->outputBufferSize)
        return 0;
    if (growBuffer(&conn->outputBuffer, &conn->outputBufferSize, bytesNeeded))
        return 0;
    printfPQExpBuffer(&conn->errorMessage, "cannot allocate memory for output buffer\n");
    return -1;
}

// ---- Socket transfer ----

int pqFlush(pg_conn* conn)
{
    if (conn->outputCount > 0)
        return pqSendSome(conn, conn->outputCount);
    return 0;
}

int pqReadData(pg_conn* conn)
{
    if (conn->socket < 0)
    {
        printfPQExpBuffer(&conn->errorMessage, "connection not open\n");
        return -1;
    }

    leftJustifyInput(conn);
    if (!makeReadSpace(conn))
        return -1;

    bool someRead = false;
    for (;;)
    {
        const ssize_t n = readOnce(conn);
        if (n < 0)
        {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return someRead ? 1 : 0;
            if (errno == ECONNRESET)
                return connectionClosed(conn);
            setReceiveFailure(conn, errno);
            return -1;
        }
        if (n == 0)
            break;

        conn->inputEnd += static_cast<int>(n);
        // Pull a long message in without returning between packets.
        if (conn->inputEnd > kLongMessage && conn->inputBufferSize - conn->inputEnd >= kReadSpace)
        {
            someRead = true;
            continue;
        }
        return 1;
    }

    if (someRead)
        return 1;
    // Through TLS a zero-byte read only means "nothing yet"; the TLS layer
    // reports a real end of stream as an error.
    if (conn->ssl)
        return 0;
    // During the authentication exchange the caller decides what to report
    // and keeps the socket; elsewhere the connection is closed for good.
    if (conn->status == CONN_PHASE_STARTUP_SENT)
    {
        printfPQExpBuffer(&conn->errorMessage, "%s", kServerClosedText);
        return -1;
    }
    return confirmEndOfStream(conn);
}

// ---- Waiting ----

int pqReadReady(pg_conn* conn)
{
    return pqSocketCheck(conn, 1, 0, 0);
}

int pqWait(int forRead, int forWrite, pg_conn* conn)
{
    if (conn == NULL || conn->waitTimeout <= 0)
        return pqWaitTimed(forRead, forWrite, conn, -1);
    if (pqWaitTimed(forRead, forWrite, conn, time(NULL) + conn->waitTimeout) == 0)
        return 0;
    if (conn->waitExpired && conn->socket >= 0)
    {
        // The answer may still come: the session cannot be used in step with the server again.
        pqAbandonConnection(conn);
    }
    return -1;
}

int pqWaitTimed(int forRead, int forWrite, pg_conn* conn, time_t deadline)
{
    const int result = pqSocketCheck(conn, forRead, forWrite, deadline);
    if (result < 0)
        return -1;
    if (result == 0)
    {
        pqReportTimeout(conn);
        return -1;
    }
    return 0;
}

void pqReportTimeout(pg_conn* conn)
{
    printfPQExpBuffer(&conn->errorMessage, "timeout expired\n");
    conn->waitExpired = 1;
}

int pqSocketCheck(pg_conn* conn, int forRead, int forWrite, time_t deadline)
{
    if (!conn)
        return -1;
    if (conn->socket < 0)
    {
        printfPQExpBuffer(&conn->errorMessage, "socket not open\n");
        return -1;
    }
    // Decrypted bytes waiting in the TLS session do not show on the socket.
    if (forRead && conn->ssl && pgtls_read_pending(conn))
        return 1;

    int result;
    do
        result = pqSocketPoll(conn->socket, forRead, forWrite, deadline);
    while (result < 0 && errno == EINTR);

    if (result < 0)
    {
        char sebuf[256];
        printfPQExpBuffer(&conn->errorMessage, "select() failed: %s\n", pqStrerror(errno, sebuf, sizeof(sebuf)));
    }
    return result;
}

int pqSocketPoll(int sock, int forRead, int forWrite, time_t deadline)
{
    if (!forRead && !forWrite)
        return 0;

    pollfd pfd = {sock, POLLERR, 0};
    if (forRead)
        pfd.events |= POLLIN;
    if (forWrite)
        pfd.events |= POLLOUT;

    int timeoutMs = -1;
    if (deadline != -1)
    {
        const time_t now = time(nullptr);
        const time_t left = deadline > now ? deadline - now : 0;
        timeoutMs = left > INT_MAX / 1000 ? INT_MAX : static_cast<int>(left * 1000);
    }
    return poll(&pfd, 1, timeoutMs);
}

void pqSetSendFailure(pg_conn* conn, int err)
{
    if (err == EPIPE || err == ECONNRESET)
    {
        printfPQExpBuffer(&conn->errorMessage, "%s", kServerClosedText);
        return;
    }
    char sebuf[256];
    printfPQExpBuffer(&conn->errorMessage, "could not send data to server: %s\n",
                      pqStrerror(err, sebuf, sizeof(sebuf)));
}

int PQconnectionDead(const pg_conn* conn)
{
    if (!conn || conn->status == CONN_PHASE_BAD || conn->socket < 0)
        return 1;
    pollfd pfd = {conn->socket, static_cast<short>(POLLIN | kPeerClosedEvent), 0};
    int ready;
    do
        ready = poll(&pfd, 1, 0);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return 0;
    if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL | kPeerClosedEvent))
        return 1;
    // Waiting bytes (a notice, a TLS record) belong to the protocol: only peeked at, and only the
    // end of the stream or a failure behind them counts.
    char byte;
    const ssize_t n = recv(conn->socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}
