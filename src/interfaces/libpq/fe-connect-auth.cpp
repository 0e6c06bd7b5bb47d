#include "fe-auth.h"
#include "fe-connect-phases.h"
#include "libpq-int.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{
const int kMaxUserSaltLength = 64;

const char kUnexpectedRequest[] = "expected authentication request from server, but received %c\n";
const char kInvalidLoginError[] = "received invalid error message from server during authentication\n";
// A plain-text error, its NUL included, is bounded like a login error message.
const int kMaxPlainTextError = 30000;

int rejectMalformedRequest(pg_conn* conn, int areq)
{
    printfPQExpBuffer(&conn->errorMessage,
                      "received invalid authentication request from server: its length does not match request "
                      "code %d\n",
                      areq);
    return pqConnectFailed(conn);
}

// Reads the salts or token of request areq into the connection. The getters
// are bounded by the request's end, so a short field is an error, not a wait.
bool readRequestFields(pg_conn* conn, int areq, int* failure)
{
    switch (areq)
    {
    case AUTH_REQ_MD5:
    case AUTH_REQ_MD5_ALT:
    case AUTH_REQ_SHA512:
    case AUTH_REQ_SHA512_ALT:
    {
        int saltLength = 0;
        if (pqGetnchar(conn->md5Salt, sizeof conn->md5Salt, conn) || pqGetInt(&saltLength, 4, conn))
            return false;
        if (saltLength < 1 || saltLength > kMaxUserSaltLength)
        {
            printfPQExpBuffer(&conn->errorMessage, "Received invalid user salt size (%i) from server\n", saltLength);
            *failure = 1;
            return false;
        }
        conn->userSaltLength = saltLength;
        return pqGetnchar(conn->userSalt, saltLength, conn) == 0;
    }
    case AUTH_REQ_CRYPT:
        return pqGetnchar(conn->cryptSalt, sizeof conn->cryptSalt, conn) == 0;
    case AUTH_REQ_GSS_CONT:
    {
        const size_t tokenLength = static_cast<size_t>(conn->inputEnd - conn->inputCursor);
        if (conn->gssInputToken.length != tokenLength || !conn->gssInputToken.value)
        {
            free(conn->gssInputToken.value);
            conn->gssInputToken.length = 0;
            conn->gssInputToken.value = malloc(tokenLength > 0 ? tokenLength : 1);
            if (!conn->gssInputToken.value)
            {
                printfPQExpBuffer(&conn->errorMessage, "out of memory allocating GSSAPI buffer (%i)\n",
                                  static_cast<int>(tokenLength));
                *failure = 1;
                return false;
            }
            conn->gssInputToken.length = tokenLength;
        }
        return pqGetnchar(conn->gssInputToken.value, tokenLength, conn) == 0;
    }
    default:
        return true;
    }
}

// The server refused the login; retries once with the other TLS choice when
// the sslmode allows it, otherwise fails with the server's text.
int handleLoginError(pg_conn* conn, int messageEnd)
{
    int parsed;
    {
        RequestBounds bounds(conn, messageEnd);
        parsed = pqGetErrorNotice3(conn, true);
    }
    if (parsed != 0)
    {
        printfPQExpBuffer(&conn->errorMessage, "%s", kInvalidLoginError);
        return pqConnectFailed(conn);
    }
    conn->inputStart = messageEnd;
    conn->inputCursor = messageEnd;
    if (!isAuthRejected(conn))
        conn->allowSslTry = 0;
    const char mode = conn->sslmode ? conn->sslmode[0] : 'p';
    const bool retryWithTls = mode == 'a' && !conn->ssl && conn->allowSslTry && conn->waitSslTry;
    const bool retryWithoutTls = mode == 'p' && conn->ssl && conn->allowSslTry && !conn->waitSslTry;
    if (retryWithTls)
        conn->waitSslTry = 0;
    else if (retryWithoutTls)
        conn->allowSslTry = 0;
    else
        return pqConnectFailed(conn);
    pqDropServerSocket(conn);
    conn->status = CONN_PHASE_NEXT_ADDRESS;
    return PHASE_CONTINUE;
}

// An error too long to be a protocol message comes from an old server as
// plain text. Its NUL must come within the bound of a login error: text that
// runs on past it is refused rather than waited for and stored.
int handlePlainTextError(pg_conn* conn, int messageStart)
{
    const int textStart = messageStart + 1;
    conn->inputCursor = textStart;
    bool found;
    {
        RequestBounds bounds(conn, textStart + kMaxPlainTextError);
        found = pqGets(&conn->errorMessage, conn) == 0;
    }
    if (found)
    {
        conn->inputStart = conn->inputCursor;
        appendPQExpBufferChar(&conn->errorMessage, '\n');
    }
    else if (conn->inputEnd - textStart < kMaxPlainTextError)
        return POLLING_READING;
    else
        printfPQExpBuffer(&conn->errorMessage, "%s", kInvalidLoginError);
    return pqConnectFailed(conn);
}

int answerRequest(pg_conn* conn, int messageEnd)
{
    int areq = 0;
    int failure = 0;
    {
        RequestBounds bounds(conn, messageEnd);
        if (pqGetInt(&areq, 4, conn))
            return rejectMalformedRequest(conn, areq);
        if (!readRequestFields(conn, areq, &failure))
            return failure ? pqConnectFailed(conn) : rejectMalformedRequest(conn, areq);
        if (areq != AUTH_REQ_CHANGE_PASSWORD && conn->inputCursor != messageEnd)
            return rejectMalformedRequest(conn, areq);
    }
    conn->inputStart = conn->inputCursor;
    conn->authRequestEnd = messageEnd;
    if (fe_sendauth(areq, conn, conn->host, conn->password, &conn->errorMessage) != 0)
        return pqConnectFailed(conn);
    if (pqFlush(conn))
        return pqConnectFailed(conn);
    if (areq == AUTH_REQ_OK)
    {
        conn->status = CONN_PHASE_AUTHENTICATED;
        conn->asyncStatus = ASYNC_STATUS_BUSY;
    }
    return PHASE_CONTINUE;
}

int unexpectedMessage(pg_conn* conn, char type)
{
    printfPQExpBuffer(&conn->errorMessage, kUnexpectedRequest, type);
    return pqConnectFailed(conn);
}

// One message of the exchange, from inputStart. Notices are skipped unread.
int pollOneMessage(pg_conn* conn)
{
    const int messageStart = conn->inputStart;
    MessageFrame frame;
    const FrameStatus status = pqGetMessageFrame(conn, &frame);
    if (status == FRAME_EMPTY)
        return POLLING_READING;
    if (frame.type != 'R' && frame.type != 'E' && frame.type != 'N')
        return unexpectedMessage(conn, frame.type);
    if (status == FRAME_INCOMPLETE)
        return POLLING_READING;
    if (status == FRAME_BAD_LENGTH)
        return frame.type == 'E' ? handlePlainTextError(conn, messageStart) : unexpectedMessage(conn, frame.type);
    switch (frame.type)
    {
    case 'N':
        conn->inputCursor = frame.end;
        conn->inputStart = frame.end;
        return PHASE_CONTINUE;
    case 'E':
        return handleLoginError(conn, frame.end);
    default:
        return answerRequest(conn, frame.end);
    }
}
} // namespace

bool isAuthRejected(const pg_conn* conn)
{
    const char* text = conn->errorMessage.data;
    if (!text)
        return false;
    char* lower = strdup(text);
    if (!lower)
        return false;
    for (char* p = lower; *p; ++p)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    const bool rejected = strstr(lower, "fatal") && strstr(lower, "authentication") && strstr(lower, "failed");
    free(lower);
    return rejected;
}

int pqPollAuthentication(pg_conn* conn)
{
    int result;
    do
        result = pollOneMessage(conn);
    while (result == PHASE_CONTINUE && conn->status == CONN_PHASE_STARTUP_SENT);
    return result;
}

int pqPollReady(pg_conn* conn)
{
    if (PQisBusy(conn))
        return POLLING_READING;
    // A message the session's set-up does not allow has closed the connection. Its text stands;
    // its result goes, as for any other unexpected message, since the server gave no error.
    if (conn->status == CONN_PHASE_BAD)
    {
        pqClearAsyncResult(conn);
        return pqConnectFailed(conn);
    }
    pg_result* res = PQgetResult(conn);
    if (res)
    {
        if (PQresultStatus(res) != PGRES_FATAL_ERROR)
            printfPQExpBuffer(&conn->errorMessage, "unexpected message from server during startup\n");
        if (conn->errorMessage.len == 0 || conn->errorMessage.data[conn->errorMessage.len - 1] != '\n')
            appendPQExpBufferChar(&conn->errorMessage, '\n');
        PQclear(res);
        return pqConnectFailed(conn);
    }
    freeaddrinfo_all(conn->addressListFamily, conn->addressList);
    conn->addressList = nullptr;
    conn->currentAddress = nullptr;
    conn->status = CONN_PHASE_OK;
    return POLLING_OK;
}
