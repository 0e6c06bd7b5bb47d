#ifndef KESTOVA_LIBPQ_FE_H
#define KESTOVA_LIBPQ_FE_H

// Public interface of the client library: what the driver layer calls.

#include <cstddef>
#include <cstdint>
#include <sys/socket.h>

#include "pqexpbuffer.h"

struct pg_conn;
struct pg_result;

// The connection's `status`. Value 6 is never used.
enum ConnectionPhase
{
    CONN_PHASE_OK = 0,
    CONN_PHASE_BAD = 1,
    CONN_PHASE_SOCKET_CONNECTING = 2,
    CONN_PHASE_SOCKET_CONNECTED = 3,
    CONN_PHASE_STARTUP_SENT = 4,
    CONN_PHASE_AUTHENTICATED = 5,
    CONN_PHASE_SSL_NEGOTIATION = 7,
    CONN_PHASE_LB_NEGOTIATION = 8,
    CONN_PHASE_NEXT_ADDRESS = 9,
    CONN_PHASE_OPTIONS_INVALID = 10
};

// From the server's ready-for-query indicator ('I', 'T', 'E', anything else);
// ACTIVE is reported while a command is in progress.
enum TransactionStatus
{
    TRANS_STATUS_IDLE = 0,
    TRANS_STATUS_ACTIVE = 1,
    TRANS_STATUS_IN_TRANSACTION = 2,
    TRANS_STATUS_IN_ERROR = 3,
    TRANS_STATUS_UNKNOWN = 4
};

// How a row result is split into parts: by row count or by memory.
enum ClientResultMode
{
    CLIENT_TYPE_ROW_LIMITED = 0,
    CLIENT_TYPE_BUFFER_LIMITED = 1
};

// Progress of the load-balance request. Value 5 is never used.
enum LoadBalancingAttempt
{
    LB_ATTEMPT_NONE = 0,
    LB_ATTEMPT_REQUESTED = 1,
    LB_ATTEMPT_DECLINED = 2,
    LB_ATTEMPT_READING_TARGET = 3,
    LB_ATTEMPT_REDIRECTED = 4,
    LB_ATTEMPT_TARGET_FAILED = 6
};

typedef void (*NoticeReceiverCallback)(void* arg, const pg_result* res);
typedef void (*NoticeProcessorCallback)(void* arg, const char* message);

// ---- Connection record: creation, settings and accessors ----

pg_conn* PQcreateConn(const char* host, const char* port, const char* options, const char* tty,
                      const char* dbname, const char* user, const char* password, const char* sslmode);

void PQsetClientTypeName(pg_conn* conn, const char* name);
void PQsetClientVersion(pg_conn* conn, const char* version);
int PQsetSessionLabel(pg_conn* conn, const char* label);
void PQsetClientType(pg_conn* conn, int clientType);
void PQsetClientResultBufferLimit(pg_conn* conn, int limit);
void PQsetSslmode(pg_conn* conn, const char* sslmode);
void PQsetSslClientCaFile(pg_conn* conn, const char* path);
void PQsetSslClientCertFile(pg_conn* conn, const char* path);
void PQsetSslClientKeyFile(pg_conn* conn, const char* path);
void PQsetKerberosServiceName(pg_conn* conn, const char* name);
void PQsetKerberosHostName(pg_conn* conn, const char* name);
void PQsetProtocolVersion(pg_conn* conn, const char* version);
void PQsetPreferredAddressFamily(pg_conn* conn, const char* family);
void PQsetConnectionLoadBalancing(pg_conn* conn, int enabled);
void PQsetCopyLocalDisabled(pg_conn* conn, int disabled);
NoticeReceiverCallback PQsetNoticeReceiver(pg_conn* conn, NoticeReceiverCallback proc, void* arg);

const char* PQhost(const pg_conn* conn);
const char* PQport(const pg_conn* conn);
ConnectionPhase PQstatus(const pg_conn* conn);
TransactionStatus PQtransactionStatus(const pg_conn* conn);
const char* PQparameterStatus(const pg_conn* conn, const char* paramName);
const char* PQerrorMessage(const pg_conn* conn);
int PQconnectionLoadBalancingEnabled(const pg_conn* conn);
int PQconnectionLoadBalancingAttempted(const pg_conn* conn);

// ---- Connecting, closing and cancelling ----

// What PQconnectPoll needs next.
enum PollingStatus
{
    POLLING_FAILED = 0,
    POLLING_READING = 1,  // call again once the socket is readable
    POLLING_WRITING = 2,  // call again once the socket is writable
    POLLING_OK = 3
};

// Everything a cancel request needs, copied from the connection so that any
// thread may use it while the connection is busy.
struct pg_cancel_handle
{
    sockaddr_storage serverAddress;
    uint32_t serverAddressLength;
    int32_t backendPid;
    int32_t cancelKey;
    pg_conn* conn;  // the connection it was made from; not used by the cancel
};

// 1 when the session is ready, else 0 with the reason in PQerrorMessage.
int PQloginConn(pg_conn* conn);
PollingStatus PQconnectPoll(pg_conn* conn);
// Closes and frees the connection; must be called for every connection.
void PQfinish(pg_conn* conn);

pg_cancel_handle* PQgetCancel(pg_conn* conn);
// 1 when the cancel request was delivered, else 0 with the reason in errbuf.
int PQcancel(pg_cancel_handle* cancel, char* errbuf, int errbufsize);
void PQfreeCancel(pg_cancel_handle* cancel);

// ---- Results (defined with pg_result) ----

void PQclear(pg_result* res);
const char* PQresultErrorMessage(const pg_result* res);

#endif
