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
// Bounds the whole login, in seconds (the connect_timeout option); 0 leaves the option as it is.
void PQsetConnectTimeout(pg_conn* conn, int seconds);
// Bounds every later wait for the server, in seconds; 0 waits without end. A wait that runs out
// leaves the connection closed and bad, since the server's answer may still be on its way.
void PQsetWaitTimeout(pg_conn* conn, int seconds);
// 1 when a wait (of the login or later) ran out since the last call, else 0; clears the mark.
int PQtakeWaitExpired(pg_conn* conn);
NoticeReceiverCallback PQsetNoticeReceiver(pg_conn* conn, NoticeReceiverCallback proc, void* arg);
// Runs SET LOCALE TO on a ready connection; 0 on success, -1 otherwise.
int PQsetClientLocale(pg_conn* conn, const char* locale);

// The number a port text names: digits only, 1 to 65535; -1 for any other text, the empty one included.
int PQportNumber(const char* port);

const char* PQhost(const pg_conn* conn);
const char* PQport(const pg_conn* conn);
ConnectionPhase PQstatus(const pg_conn* conn);
// 1 when the connection is bad or has no socket, or its socket shows at once that the server
// closed it or the connection failed; else 0. Waits for nothing, sends and consumes nothing.
int PQconnectionDead(const pg_conn* conn);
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
// Returns within about 1.5 s, even when the server has stopped answering.
int PQcancel(pg_cancel_handle* cancel, char* errbuf, int errbufsize);
void PQfreeCancel(pg_cancel_handle* cancel);

// ---- Results (defined with pg_result) ----

// Result states; PQresStatus gives their names.
enum ExecStatusType
{
    PGRES_EMPTY_QUERY = 0,
    PGRES_COMMAND_OK = 1,
    PGRES_TUPLES_OK = 2,
    PGRES_COPY_OUT = 3,
    PGRES_COPY_IN = 4,
    PGRES_COPY_MESSAGE = 5,
    PGRES_PARTIAL_RESULT = 6,
    PGRES_FINAL_RESULT = 7,
    PGRES_BAD_RESPONSE = 8,
    PGRES_NONFATAL_ERROR = 9,
    PGRES_FATAL_ERROR = 10
};

pg_result* PQmakeEmptyPGresult(pg_conn* conn, ExecStatusType status);
void PQclear(pg_result* res);
// Frees the rows and everything kept in the result's memory blocks, keeping
// the result with its columns and status for the next part of its rows.
void PQclearTuples(pg_result* res);

const char* PQresStatus(ExecStatusType status);
ExecStatusType PQresultStatus(const pg_result* res);
const char* PQresultErrorMessage(const pg_result* res);
const char* PQresultErrorField(const pg_result* res, char fieldCode);
int PQntuples(const pg_result* res);
int PQnfields(const pg_result* res);
int PQnparams(const pg_result* res);
int PQmsglength(const pg_result* res);
const char* PQcmdStatus(const pg_result* res);
const char* PQfname(const pg_result* res, int column);
const char* PQfschemaName(const pg_result* res, int column);
const char* PQftableName(const pg_result* res, int column);
// The OID of the table a column reads (0: none, as for an expression) and the column's number in
// that table.
uint64_t PQftable(const pg_result* res, int column);
int PQftablecol(const pg_result* res, int column);
uint64_t PQftype(const pg_result* res, int column);
int PQfsize(const pg_result* res, int column);
int PQfmod(const pg_result* res, int column);
int PQfnullable(const pg_result* res, int column);
int PQfidentity(const pg_result* res, int column);
// What the accessors above give of one column, read in one call.
struct pg_column_info
{
    const char* name;
    const char* schemaName;
    const char* tableName;
    uint64_t tableOid;
    int columnNumber;
    uint64_t typeOid;
    int typeModifier;
    int nullable;
    int identity;
};
pg_column_info PQfinfo(const pg_result* res, int column);
char* PQgetvalue(const pg_result* res, int row, int column);
int PQgetlength(const pg_result* res, int row, int column);
int PQgetisnull(const pg_result* res, int row, int column);
/* A cell at once: its text with *length set, or NULL for a NULL cell or a row or column out of range. */
const char* PQgetcell(const pg_result* res, int row, int column, int* length);
uint64_t PQparamtype(const pg_result* res, int param);
int PQparamtypmod(const pg_result* res, int param);
int PQparamnotnull(const pg_result* res, int param);
int PQnCmdDesc(const pg_result* res);
// n counts from 0 along the chain of command descriptions; NULL outside it.
const char* PQcmdDescCommand(const pg_result* res, int n);
const char* PQcmdDescCopyStr(const pg_result* res, int n);

// ---- Sending commands and reading their results ----

// Parameter values of an extended execution: paramValues[i] points at the
// value's bytes; with chunkCounts, it points at an array of chunkCounts[i]
// chunk pointers (chunk j being chunkLengths[i][j] bytes) instead.
int PQsendQuery(pg_conn* conn, const char* query);
int PQsendPrepare(pg_conn* conn, const char* stmtName, const char* query, int nParams, const uint64_t* paramTypes);
int PQsendParse(pg_conn* conn, const char* query);
int PQsendQueryPreparedWithTypes(pg_conn* conn, const char* stmtName, int nParams, const uint64_t* paramTypes,
                                 const char* const* paramValues, const int* paramLengths, const int* chunkCounts,
                                 const int* const* chunkLengths, const int* paramFormats, int resultFormat);
int PQsendDescribe(pg_conn* conn, char kind, const char* name);
// Parse of query as stmtName, Describe of it, then Bind (no parameters), Describe and Execute of
// the unnamed portal, all under one Sync.
int PQsendPrepareAndExecute(pg_conn* conn, const char* stmtName, const char* query);
int PQsendClosePrepared(pg_conn* conn, const char* stmtName);
int PQsendErrorMsg(pg_conn* conn, const char* file, int line, const char* function, const char* message);
int PQputCopyEnd(pg_conn* conn, const char* errormsg);

int PQconsumeInput(pg_conn* conn);
int PQisBusy(pg_conn* conn);
pg_result* PQgetResult(pg_conn* conn);
pg_result* PQgetCurrentResult(pg_conn* conn);
pg_result* PQgetNextResult(pg_conn* conn, pg_result* previous);

// Blocking execution. The Large forms continue a partial result when one is
// given (nothing is sent then); the caller takes the returned pointer as its
// result from then on.
pg_result* PQexec(pg_conn* conn, const char* query);
pg_result* PQexecLarge(pg_conn* conn, const char* query, pg_result* partial, uint64_t rowLimit);
pg_result* PQexecLargeFirst(pg_conn* conn, const char* query, pg_result* partial, uint64_t rowLimit);
pg_result* PQexecPreparedLargeWithTypesFirst(pg_conn* conn, const char* stmtName, int nParams,
                                             const uint64_t* paramTypes, const char* const* paramValues,
                                             const int* paramLengths, const int* chunkCounts,
                                             const int* const* chunkLengths, const int* paramFormats,
                                             int resultFormat, pg_result* partial, uint64_t rowLimit);
pg_result* PQprepare(pg_conn* conn, const char* stmtName, const char* query, int nParams,
                     const uint64_t* paramTypes);
pg_result* PQparse(pg_conn* conn, const char* query);
pg_result* PQdescribePrepared(pg_conn* conn, const char* stmtName);
// Prepares query as stmtName and runs it without parameters in one exchange. Gives the statement's
// description (PGRES_COMMAND_OK), its execution's results then following as after
// PQexecPreparedLargeWithTypesFirst (read them with PQgetNextResult); or the failed prepare or
// describe, after which nothing ran and nothing is left to read; NULL when nothing could be sent.
pg_result* PQprepareAndExecute(pg_conn* conn, const char* stmtName, const char* query, uint64_t rowLimit);

#endif
