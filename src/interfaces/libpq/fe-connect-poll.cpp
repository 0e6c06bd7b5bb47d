/*
 * Drives a connection attempt as a non-blocking state machine. PQconnectPoll dispatches on
 * conn->status, and handlers either ask the caller to wait for the socket or return PHASE_CONTINUE
 * to run the next phase at once. The path leads from trying addresses through the connect, an
 * optional load balance request and optional TLS to the startup packet, authentication and
 * readiness. Refusals, redirects and TLS fallbacks lead back to earlier phases, so allowSslTry,
 * waitSslTry and loadBalancingAttempt record what has already been tried. Failures go through
 * pqConnectFailed.
 */
#include "fe-connect-phases.h"
#include "libpq-int.h"
#include "port.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

namespace
{
const uint32_t kSslRequestCode = 80877103;          // 1234 * 65536 + 5679
const uint32_t kLoadBalanceRequestCode = 80936960;  // 1235 * 65536
const int kDefaultPort = 5433;

bool sslRequired(const pg_conn* conn)
{
    return conn->sslmode && (conn->sslmode[0] == 'r' || conn->sslmode[0] == 'v');
}

// A mode that is not set behaves like "prefer".
char sslModeLetter(const pg_conn* conn)
{
    return conn->sslmode ? conn->sslmode[0] : 'p';
}

// Sends one of the 8-byte requests that start a negotiation.
int sendNegotiationRequest(pg_conn* conn, uint32_t code)
{
    // The code goes out with its most significant byte first, whatever the host's byte order:
    // 80877103 becomes 04 D2 16 2F in hexadecimal.
    const unsigned char body[4] = {static_cast<unsigned char>(code >> 24), static_cast<unsigned char>(code >> 16),
                                   static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    return pqPacketSend(conn, 0, body, sizeof body);
}

void replaceText(char** field, const char* value)
{
    // The old text is freed before the copy is made, so value must not point into the field being
    // replaced.
    free(*field);
    *field = strdup(value);
}

// No address of the server could be used: the attempt fails, and after a
// redirect that means the target could not be reached.
int noAddressAnswered(pg_conn* conn)
{
    if (conn->loadBalancingAttempt == LB_ATTEMPT_REDIRECTED)
    {
        // The text is appended, so the socket error of the last address tried stays in front of
        // it.
        appendPQExpBuffer(&conn->errorMessage,
                          "failed to connect to load balance target %s on port %s - check network/firewall settings\n",
                          conn->host ? conn->host : "", conn->port ? conn->port : "");
        conn->loadBalancingAttempt = LB_ATTEMPT_TARGET_FAILED;
    }
    return pqConnectFailed(conn);
}

// Closes the socket and returns to the address phase for the same address.
int retrySameAddress(pg_conn* conn)
{
    // currentAddress is left alone, which is what makes the address phase reconnect to the same
    // one.
    pqDropServerSocket(conn);
    conn->status = CONN_PHASE_NEXT_ADDRESS;
    return PHASE_CONTINUE;
}

// Sets up a freshly created socket; false (with the text written) when it cannot be used.
bool prepareSocket(pg_conn* conn)
{
    char text[256];
    if (!connectNoDelay(conn))
        return false;
    // This must happen before connect, which would otherwise block the caller instead of returning
    // EINPROGRESS.
    if (!pg_set_noblock(conn->socket))
    {
        printfPQExpBuffer(&conn->errorMessage, "could not set socket to non-blocking mode: %s\n",
                          pqStrerror(errno, text, sizeof text));
        return false;
    }
    // Without this flag, programs started by the client process would inherit the open server
    // socket.
    if (fcntl(conn->socket, F_SETFD, FD_CLOEXEC) == -1)
    {
        printfPQExpBuffer(&conn->errorMessage, "could not set socket to close-on-exec mode: %s\n",
                          pqStrerror(errno, text, sizeof text));
        return false;
    }
    return true;
}

// Tries addresses from currentAddress on until one connects or starts connecting. currentAddress
// then stays on that address, so the next phase can move past it if the connect fails later. Each
// failure overwrites the message, so the last one is what the user sees.
int pollNextAddress(pg_conn* conn)
{
    char text[256];
    for (; conn->currentAddress; conn->currentAddress = conn->currentAddress->ai_next)
    {
        const addrinfo* address = conn->currentAddress;
        memcpy(&conn->serverAddress.addr, address->ai_addr, address->ai_addrlen);
        conn->serverAddress.length = address->ai_addrlen;

        conn->socket = socket(address->ai_family, SOCK_STREAM, 0);
        if (conn->socket < 0)
        {
            printfPQExpBuffer(&conn->errorMessage, "could not create socket: %s\n",
                              pqStrerror(errno, text, sizeof text));
            continue;
        }
        if (!prepareSocket(conn))
        {
            pqDropServerSocket(conn);
            continue;
        }
        int rc;
        do
            rc = connect(conn->socket, address->ai_addr, address->ai_addrlen);
        while (rc < 0 && errno == EINTR);
        if (rc == 0)
        {
            // An immediate success still passes through pollSocketConnecting, which records the
            // local address.
            conn->status = CONN_PHASE_SOCKET_CONNECTING;
            return PHASE_CONTINUE;
        }
        // The connect is still under way; the socket becomes writable once it has succeeded or
        // failed.
        if (errno == EINPROGRESS || errno == EAGAIN || errno == 0)
        {
            conn->status = CONN_PHASE_SOCKET_CONNECTING;
            return POLLING_WRITING;
        }
        connectFailureMessage(conn, errno);
        pqDropServerSocket(conn);
    }
    return noAddressAnswered(conn);
}

int pollSocketConnecting(pg_conn* conn)
{
    char text[256];
    int pending = 0;
    socklen_t length = sizeof pending;
    // The outcome of a non-blocking connect is read from SO_ERROR: 0 means connected, anything
    // else is the error number.
    if (getsockopt(conn->socket, SOL_SOCKET, SO_ERROR, &pending, &length) == -1)
    {
        printfPQExpBuffer(&conn->errorMessage, "could not get socket error status: %s\n",
                          pqStrerror(errno, text, sizeof text));
        return pqConnectFailed(conn);
    }
    if (pending != 0)
    {
        connectFailureMessage(conn, pending);
        // On the last address the attempt ends here, with the socket left for PQfinish to close.
        if (!conn->currentAddress || !conn->currentAddress->ai_next)
            return noAddressAnswered(conn);
        pqDropServerSocket(conn);
        // The step to the next address is taken here because pollNextAddress starts with
        // currentAddress itself and would otherwise retry the failed one.
        conn->currentAddress = conn->currentAddress->ai_next;
        conn->status = CONN_PHASE_NEXT_ADDRESS;
        return PHASE_CONTINUE;
    }
    socklen_t localLength = sizeof conn->localAddress.addr;
    if (getsockname(conn->socket, reinterpret_cast<sockaddr*>(&conn->localAddress.addr), &localLength) == -1)
    {
        printfPQExpBuffer(&conn->errorMessage, "could not get client address from socket: %s\n",
                          pqStrerror(errno, text, sizeof text));
        return pqConnectFailed(conn);
    }
    conn->localAddress.length = localLength;
    conn->status = CONN_PHASE_SOCKET_CONNECTED;
    // The next phase begins by sending, so the caller waits for writability.
    return POLLING_WRITING;
}

int sendStartupPacket(pg_conn* conn)
{
    char text[256];
    int length = 0;
    char* packet = pqBuildStartupPacket3(conn, &length, EnvironmentOptions);
    if (!packet)
    {
        printfPQExpBuffer(&conn->errorMessage, "out of memory\n");
        return pqConnectFailed(conn);
    }
    const int rc = pqPacketSend(conn, 0, packet, length);
    // The packet is released before the result is checked, so both outcomes free it.
    free(packet);
    if (rc != 0)
    {
        printfPQExpBuffer(&conn->errorMessage, "could not send startup packet: %s\n",
                          pqStrerror(errno, text, sizeof text));
        return pqConnectFailed(conn);
    }
    conn->status = CONN_PHASE_STARTUP_SENT;
    return POLLING_READING;
}

// This phase is entered more than once: after the connect, after a declined load balance request,
// and after TLS was refused or set up. The flags choose the next step, in the order load
// balancing, TLS, startup packet.
int pollSocketConnected(pg_conn* conn)
{
    char text[256];
    if (conn->loadBalancing && conn->loadBalancingAttempt == LB_ATTEMPT_NONE)
    {
        // Marking the attempt before sending means the question is asked once. After a redirect
        // the state is LB_ATTEMPT_REDIRECTED, so the target server is not asked again.
        conn->loadBalancingAttempt = LB_ATTEMPT_REQUESTED;
        if (sendNegotiationRequest(conn, kLoadBalanceRequestCode) != 0)
        {
            printfPQExpBuffer(&conn->errorMessage, "could not send load balance negotiation packet: %s\n",
                              pqStrerror(errno, text, sizeof text));
            return pqConnectFailed(conn);
        }
        conn->status = CONN_PHASE_LB_NEGOTIATION;
        return POLLING_READING;
    }
    // TLS is requested only while it is still allowed, not postponed and not yet running. In
    // "allow" mode, waitSslTry holds it back until a rejected login clears the flag in
    // handleLoginError.
    if (conn->allowSslTry && !conn->waitSslTry && !conn->ssl)
    {
        if (sendNegotiationRequest(conn, kSslRequestCode) != 0)
        {
            printfPQExpBuffer(&conn->errorMessage, "could not send SSL negotiation packet: %s\n",
                              pqStrerror(errno, text, sizeof text));
            return pqConnectFailed(conn);
        }
        conn->status = CONN_PHASE_SSL_NEGOTIATION;
        return POLLING_READING;
    }
    return sendStartupPacket(conn);
}

// Reads the target of a 'Y' reply; it must already be in the buffer.
bool readRedirectTarget(pg_conn* conn, int* port, char* host)
{
    MessageFrame frame;
    if (pqGetMessageFrame(conn, &frame) != FRAME_COMPLETE || pqGetInt(port, 4, conn))
        return false;
    const int hostBytes = frame.end - conn->inputCursor;
    if (pqGetnchar(host, hostBytes, conn))
        return false;
    return host[hostBytes - 1] == '\0';
}

int followRedirect(pg_conn* conn, int port, const char* host)
{
    pqDropServerSocket(conn);
    // Set before the restart, so that a failure below is reported by noAddressAnswered as an
    // unreachable target.
    conn->loadBalancingAttempt = LB_ATTEMPT_REDIRECTED;
    // From here on the connection reports the target as its host and port.
    char portText[16];
    // A port of 0 is stored as "5433", while connectDBReStart below still receives the 0.
    snprintf(portText, sizeof portText, "%d", port == 0 ? kDefaultPort : port);
    // host points to the caller's local buffer, so freeing the old conn->host does not affect it.
    replaceText(&conn->host, host);
    replaceText(&conn->port, portText);
    if (!connectDBReStart(conn, port, host))
        return noAddressAnswered(conn);
    // The restart already started the connect and asked to wait for writability.
    return POLLING_WRITING;
}

// The reply is 'N' to go on with this server, or 'Y' followed by a port and host to connect to
// instead.
int pollLoadBalancing(pg_conn* conn)
{
    const int n = pqReadData(conn);
    if (n < 0)
        return pqConnectFailed(conn);
    char reply;
    if (n == 0 || pqGetc(&reply, conn))
        return POLLING_READING;
    if (reply != 'Y' && reply != 'N')
    {
        printfPQExpBuffer(&conn->errorMessage, "received invalid response to load balance negotiation: %c\n", reply);
        return pqConnectFailed(conn);
    }
    int port = 0;
    char host[LB_MAX_TARGET_HOST_BYTES];
    if (reply == 'Y')
    {
        conn->loadBalancingAttempt = LB_ATTEMPT_READING_TARGET;
        if (!readRedirectTarget(conn, &port, host))
        {
            printfPQExpBuffer(&conn->errorMessage,
                              "received invalid host/port information to load balance negotiation\n");
            return pqConnectFailed(conn);
        }
        // Port 0 stands for the default port.
        if (port < 0 || port > kHighestPort)
        {
            printfPQExpBuffer(&conn->errorMessage,
                              "invalid port number in load balance redirect: %d (a whole number from 0 to %d)\n",
                              port, kHighestPort);
            return pqConnectFailed(conn);
        }
    }
    // The reply is marked as consumed, so the next phase does not read it as the answer to its own
    // request.
    conn->inputStart = conn->inputCursor;
    if (reply == 'Y')
        return followRedirect(conn, port, host);
    // The same socket is kept. With the attempt marked as declined, pollSocketConnected moves on
    // to TLS or the startup packet.
    conn->loadBalancingAttempt = LB_ATTEMPT_DECLINED;
    conn->status = CONN_PHASE_SOCKET_CONNECTED;
    return POLLING_WRITING;
}

// Handles the server's one-byte answer to the SSL request; POLLING_OK means
// go on with the handshake.
int answerToSslRequest(pg_conn* conn)
{
    const int n = pqReadData(conn);
    if (n < 0)
        return pqConnectFailed(conn);
    char answer;
    if (n == 0 || pqGetc(&answer, conn))
        return POLLING_READING;
    // The answer is consumed before the handshake, so it cannot be taken for part of the session's
    // data.
    conn->inputStart = conn->inputCursor;
    switch (answer)
    {
    case 'S':
        // Bytes already behind the answer came in the clear, yet would be read as
        // if they came through the session: someone in between put them there.
        if (conn->inputCursor < conn->inputEnd)
        {
            printfPQExpBuffer(&conn->errorMessage, "received unencrypted data after SSL response\n");
            return pqConnectFailed(conn);
        }
        return pqsecure_initialize(conn) == -1 ? pqConnectFailed(conn) : POLLING_OK;
    case 'N':
    case 'E':
        // Both answers mean there will be no TLS, which ends the attempt in modes that require it.
        if (sslRequired(conn))
        {
            printfPQExpBuffer(&conn->errorMessage, "server does not support SSL, but SSL was required\n");
            return pqConnectFailed(conn);
        }
        // Without this, pollSocketConnected would send the same request again.
        conn->allowSslTry = 0;
        if (answer == 'N')
        {
            // After 'N' the server goes on listening on this socket, so the startup packet can
            // follow unencrypted.
            conn->status = CONN_PHASE_SOCKET_CONNECTED;
            return POLLING_WRITING;
        }
        // A server that cannot negotiate gets a fresh connection speaking the older protocol.
        conn->protocolVersion = PG_PROTOCOL_3_1;
        return retrySameAddress(conn);
    default:
        printfPQExpBuffer(&conn->errorMessage, "received invalid response to SSL negotiation: %c\n", answer);
        return pqConnectFailed(conn);
    }
}

int pollSslNegotiation(pg_conn* conn)
{
    // The handshake can take several polls. Once conn->ssl is set, the one-byte answer has been
    // dealt with, and later calls go straight on with the handshake.
    if (!conn->ssl)
    {
        const int answered = answerToSslRequest(conn);
        if (answered != POLLING_OK)
            return answered;
    }
    const PollingStatus step = pqsecure_open_client(conn);
    if (step == POLLING_OK)
    {
        // conn->ssl is now set, so pollSocketConnected skips the TLS request and sends the startup
        // packet through the session.
        conn->status = CONN_PHASE_SOCKET_CONNECTED;
        return POLLING_WRITING;
    }
    // Only "prefer", or no mode at all, falls back to a plain connection. It needs a new socket,
    // because the failed handshake has left this one unusable for the startup packet.
    if (step == POLLING_FAILED && sslModeLetter(conn) == 'p')
    {
        conn->allowSslTry = 0;
        return retrySameAddress(conn);
    }
    if (step == POLLING_FAILED)
        return pqConnectFailed(conn);
    // The handshake's wish to read or write is passed on to the caller, and the status stays the
    // same.
    return step;
}

int runPhase(pg_conn* conn)
{
    switch (conn->status)
    {
    case CONN_PHASE_NEXT_ADDRESS:
        return pollNextAddress(conn);
    case CONN_PHASE_SOCKET_CONNECTING:
        return pollSocketConnecting(conn);
    case CONN_PHASE_SOCKET_CONNECTED:
        return pollSocketConnected(conn);
    case CONN_PHASE_LB_NEGOTIATION:
        return pollLoadBalancing(conn);
    case CONN_PHASE_SSL_NEGOTIATION:
        return pollSslNegotiation(conn);
    case CONN_PHASE_STARTUP_SENT:
        return pqPollAuthentication(conn);
    case CONN_PHASE_AUTHENTICATED:
        return pqPollReady(conn);
    default:
        // States without a handler, such as CONN_PHASE_OPTIONS_INVALID, end here and become
        // CONN_PHASE_BAD.
        printfPQExpBuffer(&conn->errorMessage, "a connection attempt cannot go on from state %d\n", conn->status);
        return pqConnectFailed(conn);
    }
}

// Reads what the server sent during the exchange; a failure keeps a GSS-API
// error text that the read would otherwise replace.
int readDuringExchange(pg_conn* conn)
{
    const bool keepText = conn->gssContext != GSS_C_NO_CONTEXT && conn->errorMessage.len > 0;
    PQExpBufferData saved;
    // The buffer is initialised even when nothing is kept, so the termPQExpBuffer call below is
    // valid on both paths.
    initPQExpBuffer(&saved);
    if (keepText)
        appendPQExpBufferStr(&saved, conn->errorMessage.data);
    const int n = pqReadData(conn);
    if (n < 0 && keepText && saved.data)
        printfPQExpBuffer(&conn->errorMessage, "%s", saved.data);
    termPQExpBuffer(&saved);
    return n;
}
} // namespace

// Callers write the error text first and return this result directly; the function adds no text of
// its own.
int pqConnectFailed(pg_conn* conn)
{
    if (conn->gssContext != GSS_C_NO_CONTEXT)
    {
        OM_uint32 minor = 0;
        // The call also resets the handle to GSS_C_NO_CONTEXT, so a second failure does not delete
        // the context again.
        gss_delete_sec_context(&minor, &conn->gssContext, GSS_C_NO_BUFFER);
    }
    conn->status = CONN_PHASE_BAD;
    return POLLING_FAILED;
}

bool connectNoDelay(pg_conn* conn)
{
    int on = 1;
    // Small protocol messages then go out at once instead of waiting to be combined with later
    // data.
    if (setsockopt(conn->socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) < 0)
    {
        char text[256];
        printfPQExpBuffer(&conn->errorMessage, "could not set socket to TCP no delay mode: %s\n",
                          pqStrerror(errno, text, sizeof text));
        return false;
    }
    return true;
}

void connectFailureMessage(pg_conn* conn, int errorNumber)
{
    char text[256];
    const char* host = conn->hostaddr && conn->hostaddr[0] ? conn->hostaddr : conn->host ? conn->host : "???";
    printfPQExpBuffer(&conn->errorMessage,
                      "could not connect to server: %s\n\tIs the server running on host \"%s\" and accepting\n"
                      "\tTCP/IP connections on port %s?\n",
                      pqStrerror(errorNumber, text, sizeof text), host, conn->port ? conn->port : "");
}

// Call again whenever the socket is ready for what the last result asked, until POLLING_OK or
// POLLING_FAILED comes back. A finished attempt keeps returning the same result.
PollingStatus PQconnectPoll(pg_conn* conn)
{
    if (!conn)
        return POLLING_FAILED;
    switch (conn->status)
    {
    case CONN_PHASE_OK:
        return POLLING_OK;
    case CONN_PHASE_BAD:
        return POLLING_FAILED;
    case CONN_PHASE_STARTUP_SENT:
    case CONN_PHASE_AUTHENTICATED:
    {
        // In these two phases new data is read before the handler runs, and with nothing new there
        // is no point in running it. The negotiation handlers do their own reading.
        const int n = readDuringExchange(conn);
        if (n < 0)
            return static_cast<PollingStatus>(pqConnectFailed(conn));
        if (n == 0)
            return POLLING_READING;
        break;
    }
    default:
        break;
    }
    // The loop lets phases that need no waiting follow each other in one call. It ends only on a
    // real polling status, so PHASE_CONTINUE never reaches the caller.
    int result;
    do
        result = runPhase(conn);
    while (result == PHASE_CONTINUE);
    return static_cast<PollingStatus>(result);
}
