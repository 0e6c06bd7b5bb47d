#include "libpq-int.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
const int kDefaultPort = 5433;
// A deadline shorter than this would expire before a loopback round trip.
const int kMinimumTimeoutSeconds = 2;

void resetBufferPositions(pg_conn* conn)
{
    conn->inputStart = 0;
    conn->inputCursor = 0;
    conn->inputEnd = 0;
    conn->outputCount = 0;
}

int familyFromPreference(int preference)
{
    if (preference == 1)
        return AF_INET;
    if (preference == 2)
        return AF_INET6;
    return AF_UNSPEC;
}

void installAddressList(pg_conn* conn, addrinfo* list, int family)
{
    freeaddrinfo_all(conn->addressListFamily, conn->addressList);
    conn->addressList = list;
    conn->currentAddress = list;
    conn->addressListFamily = family;
    conn->protocolVersion = PG_PROTOCOL_3_6;
    if (conn->requestedProtocolVersion == 0)
        conn->requestedProtocolVersion = PG_PROTOCOL_3_5;
}

// Runs the first poll step; on anything but "wait for writable" the attempt is over.
int startPolling(pg_conn* conn)
{
    conn->status = CONN_PHASE_NEXT_ADDRESS;
    if (PQconnectPoll(conn) == POLLING_WRITING)
        return 1;
    pqDropServerSocket(conn);
    conn->status = CONN_PHASE_BAD;
    return 0;
}

// The port, the timeout and the sslmode are checked here, where every way of setting them meets,
// so that nothing is sent to a port other than the one written, without the bound asked for or
// with a weaker mode than the one asked for. False with the reason in errorMessage.
bool usableOptions(pg_conn* conn, int* port)
{
    *port = conn->port && conn->port[0] ? PQportNumber(conn->port) : kDefaultPort;
    if (*port < 0)
    {
        printfPQExpBuffer(&conn->errorMessage, "invalid port number: \"%s\" (a whole number from 1 to 65535)\n",
                          conn->port);
        return false;
    }
    if (conn->connect_timeout && conn->connect_timeout[0] && pqWholeNumber(conn->connect_timeout, INT_MAX) < 0)
    {
        printfPQExpBuffer(&conn->errorMessage,
                          "invalid connect_timeout value: \"%s\" (a whole number of seconds from 0 to %d)\n",
                          conn->connect_timeout, INT_MAX);
        return false;
    }
    return pqCheckSslmode(conn);
}

// The login's deadline; none for an unset or zero timeout.
time_t deadlineFor(const char* timeout)
{
    const int seconds = pqWholeNumber(timeout, INT_MAX);
    if (seconds <= 0)
        return -1;
    return time(nullptr) + (seconds < kMinimumTimeoutSeconds ? kMinimumTimeoutSeconds : seconds);
}
} // namespace

int getaddrinfo_all(const char* hostname, const char* servname, const addrinfo* hintp, addrinfo** result)
{
    *result = nullptr;
    return getaddrinfo(hostname && hostname[0] ? hostname : nullptr, servname, hintp, result);
}

void freeaddrinfo_all(int, addrinfo* ai)
{
    if (ai)
        freeaddrinfo(ai);
}

int connectDBStart(pg_conn* conn)
{
    if (!conn)
        return 0;
    if (conn->status == CONN_PHASE_OPTIONS_INVALID)
    {
        conn->status = CONN_PHASE_BAD;
        return 0;
    }
    // A connection may be logged in again after a failed attempt.
    pqDropServerSocket(conn);
    int port = 0;
    if (!usableOptions(conn, &port))
    {
        conn->status = CONN_PHASE_BAD;
        return 0;
    }
    PQsetClientOS(conn);
    pqSetClientOSUserName(conn);
    resetBufferPositions(conn);
    conn->noticePaused = 0;

    char service[16];
    snprintf(service, sizeof service, "%d", port);

    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = familyFromPreference(conn->addressFamilyPreference);
    const char* node = "localhost";
    if (conn->hostaddr && conn->hostaddr[0])
    {
        node = conn->hostaddr;
        hints.ai_flags = AI_NUMERICHOST;
    }
    else if (conn->host && conn->host[0])
        node = conn->host;

    addrinfo* list = nullptr;
    const int rc = getaddrinfo_all(node, service, &hints, &list);
    if (rc != 0 || !list)
    {
        printfPQExpBuffer(&conn->errorMessage, "could not translate host name \"%s\" to address: %s\n", node,
                          gai_strerror(rc));
        freeaddrinfo_all(hints.ai_family, list);
        conn->status = CONN_PHASE_BAD;
        return 0;
    }

    const char mode = conn->sslmode ? conn->sslmode[0] : 'p';
    if (mode == 'd')
        conn->allowSslTry = 0;
    else if (mode == 'a')
        conn->waitSslTry = 1;

    installAddressList(conn, list, hints.ai_family);
    return startPolling(conn);
}

int connectDBReStart(pg_conn* conn, int port, const char* host)
{
    if (!conn)
        return 0;
    freeaddrinfo_all(conn->addressListFamily, conn->addressList);
    conn->addressList = nullptr;
    conn->currentAddress = nullptr;
    if (!host || !host[0])
        return 0;

    resetBufferPositions(conn);
    if (port == 0)
        port = kDefaultPort;
    char service[16];
    snprintf(service, sizeof service, "%d", port);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo_all(host, service, &hints, &list);
    if (rc != 0 || !list)
    {
        printfPQExpBuffer(&conn->errorMessage, "could not translate target \"%s:%d\" to address: %s\n", host, port,
                          gai_strerror(rc));
        freeaddrinfo_all(AF_UNSPEC, list);
        pqDropServerSocket(conn);
        conn->status = CONN_PHASE_BAD;
        return 0;
    }
    installAddressList(conn, list, AF_UNSPEC);
    return startPolling(conn);
}

int connectDBComplete(pg_conn* conn)
{
    if (!conn || conn->status == CONN_PHASE_BAD)
        return 0;
    conn->loginDeadline = deadlineFor(conn->connect_timeout);
    PollingStatus flag = POLLING_WRITING;
    for (;;)
    {
        if (flag == POLLING_OK)
            return 1;
        if (flag != POLLING_READING && flag != POLLING_WRITING)
            break;
        // A server that keeps the socket busy would otherwise never let a wait run out.
        if (conn->loginDeadline != -1 && time(nullptr) >= conn->loginDeadline)
        {
            pqReportTimeout(conn);
            break;
        }
        if (pqWaitTimed(flag == POLLING_READING, flag == POLLING_WRITING, conn, conn->loginDeadline) != 0)
            break;
        flag = PQconnectPoll(conn);
    }
    conn->status = CONN_PHASE_BAD;
    return 0;
}

int PQloginConn(pg_conn* conn)
{
    if (!connectDBStart(conn))
        return 0;
    return connectDBComplete(conn);
}
