#ifndef KESTOVA_LIBPQ_INT_H
#define KESTOVA_LIBPQ_INT_H

// Internals of the client library: the connection record and the operations
// the library's files share. Declarations are grouped by the file that
// defines them.

#include <arpa/inet.h>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <gssapi/gssapi.h>
#include <netdb.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include "MessageType.h"
#include "libpq-fe.h"
#include "pqexpbuffer.h"

// Defined with the result object.
struct CellValue;

// State of the command exchange on a ready connection.
enum AsyncStatus
{
    ASYNC_STATUS_IDLE = 0,
    ASYNC_STATUS_BUSY = 1,
    ASYNC_STATUS_READY = 2,
    ASYNC_STATUS_COPY_IN = 3,
    ASYNC_STATUS_COPY_OUT = 4,
    ASYNC_STATUS_LOAD_MESSAGE = 5
};

struct NoticeHooks
{
    NoticeReceiverCallback noticeReceiver;
    void* noticeReceiverArg;
    NoticeProcessorCallback noticeProcessor;
    void* noticeProcessorArg;
};

// An asynchronous notification; one allocation holds the record and both texts.
struct NotificationEntry
{
    char* channel;
    int processId;
    char* payload;
    NotificationEntry* next;
};

struct NotificationList
{
    NotificationEntry* head;
    NotificationEntry* tail;
};

// A parameter the server reported; one allocation holds the record, the
// name and the value.
struct ParameterStatusEntry
{
    ParameterStatusEntry* next;
    const char* name;
    const char* value;
};

struct SocketAddress
{
    sockaddr_storage addr;
    uint32_t length;
};

struct pg_conn
{
    // Options and where to connect.
    char* host;
    char* certificateHost;  // host as given at creation; a redirect keeps it
    char* hostaddr;
    char* port;
    char* socketPath;
    char* tty;
    char* connect_timeout;
    char* options;
    char* dbname;
    char* user;
    char* password;
    uint8_t noPassword;
    char* sslmode;
    char* krbsrvname;
    char* krbhostname;
    int addressFamilyPreference;  // 0 any, 1 IPv4, 2 IPv6

    NoticeHooks noticeHooks;

    // Status.
    int status;             // ConnectionPhase
    int asyncStatus;        // AsyncStatus
    int transactionStatus;  // TransactionStatus
    uint8_t rowsPending;
    int queryClass;  // 0 simple, 1 extended, 2 prepare, 3 describe, 4 COPY LOCAL
    uint8_t nonBlocking;
    uint8_t copyFormat;
    NotificationList notifications;

    // Socket and server.
    int socket;
    SocketAddress localAddress;
    SocketAddress serverAddress;
    uint32_t protocolVersion;           // major * 65536 + minor
    uint32_t requestedProtocolVersion;  // 0 until set
    int serverVersion;
    addrinfo* addressList;
    addrinfo* currentAddress;
    int addressListFamily;
    int32_t backendPid;
    int32_t cancelKey;
    uint8_t md5Salt[4];
    uint8_t cryptSalt[2];
    ParameterStatusEntry* parameterStatus;
    int errorVerbosity;

    // Input buffer: bytes [0, inputEnd) received, [inputStart, ...) not yet consumed.
    char* inputBuffer;
    int inputBufferSize;
    int inputStart;
    int inputCursor;
    int inputEnd;

    // Output buffer: [0, outputCount) ready to send; the message being built
    // has its length word at messageStart and ends at messageEnd.
    char* outputBuffer;
    int outputBufferSize;
    int outputCount;
    int messageStart;
    int messageEnd;

    pg_result* result;
    CellValue* currentRow;

    // TLS.
    uint8_t allowSslTry;
    uint8_t waitSslTry;
    SSL* ssl;
    X509* peerCertificate;
    char peerDistinguishedName[257];
    char peerCommonName[33];

    // GSS-API.
    gss_ctx_id_t gssContext;
    gss_name_t gssTargetName;
    gss_buffer_desc gssInputToken;
    gss_buffer_desc gssOutputToken;

    PQExpBufferData errorMessage;
    PQExpBufferData workBuffer;

    // Results and client identification.
    uint64_t rowLimit;
    int clientType;  // ClientResultMode
    int resultBufferLimit;
    char* clientLabel;
    char* sslCaFile;
    char* sslKeyFile;
    char* sslCertFile;
    char* clientTypeName;
    char* clientVersion;
    char* clientOS;
    char* clientOSUserName;
    uint8_t copyLocalDisabled;
    int loadBalancing;
    int loadBalancingAttempt;  // LoadBalancingAttempt
    int32_t userSaltLength;    // 1..64
    uint8_t userSalt[64];

    // Partial results: the part handed out and not yet lent back (not owned),
    // and whether the rows of an abandoned part are being read and dropped.
    pg_result* outstandingPart;
    uint8_t discardRows;

    // Bound, in seconds, of every wait for the server after login (0: none), and whether a
    // wait gave up since the driver last asked.
    int waitTimeout;
    uint8_t waitExpired;

    // ---- Connection state machine and authentication ----
    // End (exclusive, in inputBuffer) of the authentication request being
    // answered; its fields are never read past it.
    int authRequestEnd;
    // Absolute time (the time clock) at which the login in progress gives up; -1 for never.
    time_t loginDeadline;
    // The login has already paused to let a password notice be read.
    uint8_t noticePaused;
};

// ---- fe-misc.cpp: message fields, buffers, socket transfer and waiting ----

int pqGetc(char* result, pg_conn* conn);
int pqGets(PQExpBuffer buf, pg_conn* conn);
// A NUL-terminated text read where it lies in the input buffer: valid while the message is handled.
int pqGetsInPlace(const char** text, pg_conn* conn);
int pqGetnchar(void* s, size_t len, pg_conn* conn);
// Refuses, with a notice, an integer size that pqGetInt does not read; -1.
int pqGetIntOfUnsupportedSize(size_t bytes, pg_conn* conn);
// An integer of 2 or 4 bytes in network order. Defined here so that the message parsers, which
// read most fields through it, inline it.
inline int pqGetInt(int* result, size_t bytes, pg_conn* conn)
{
    if (bytes != 2 && bytes != 4)
        return pqGetIntOfUnsupportedSize(bytes, conn);
    if (conn->inputEnd - conn->inputCursor < static_cast<int>(bytes))
        return -1;
    const char* at = conn->inputBuffer + conn->inputCursor;
    if (bytes == 2)
    {
        uint16_t v16;
        memcpy(&v16, at, 2);
        *result = ntohs(v16);
    }
    else
    {
        uint32_t v32;
        memcpy(&v32, at, 4);
        *result = static_cast<int32_t>(ntohl(v32));
    }
    conn->inputCursor += static_cast<int>(bytes);
    return 0;
}
int pqGetInt64(uint64_t* result, pg_conn* conn);

int pqPutMsgStart(char msgType, pg_conn* conn);
int pqPutc(char c, pg_conn* conn);
int pqPuts(const char* s, pg_conn* conn);
int pqPutnchar(const void* s, size_t len, pg_conn* conn);
int pqPutInt(int value, size_t bytes, pg_conn* conn);
int pqPutInt64(uint64_t value, pg_conn* conn);
// Whether ending a message of this many more bytes makes pqPutMsgEnd write to the socket.
bool pqPutWouldSend(const pg_conn* conn, int bytes);
int pqPutMsgEnd(pg_conn* conn);

int pqCheckInBufferSpace(int bytesNeeded, pg_conn* conn);
int pqCheckOutBufferSpace(int bytesNeeded, pg_conn* conn);

int pqFlush(pg_conn* conn);
int pqReadData(pg_conn* conn);
int pqReadReady(pg_conn* conn);
int pqWait(int forRead, int forWrite, pg_conn* conn);
int pqWaitTimed(int forRead, int forWrite, pg_conn* conn, time_t deadline);
// "timeout expired", and the mark PQtakeWaitExpired reads.
void pqReportTimeout(pg_conn* conn);
// Says why a write to the server failed (err: its errno).
void pqSetSendFailure(pg_conn* conn, int err);
int pqSocketCheck(pg_conn* conn, int forRead, int forWrite, time_t deadline);
int pqSocketPoll(int sock, int forRead, int forWrite, time_t deadline);

// ---- fe-message-frame.cpp: the frame of each server message ----

// Where the message at inputStart stands. Its length is checked against the
// bounds of its type in the connection's phase before anything is added to
// it; nothing is reserved for a body that has not arrived, since the input
// buffer grows only with what the server actually sends.
enum FrameStatus
{
    FRAME_EMPTY,      // not even the type byte is there
    FRAME_INCOMPLETE, // type known; the length word or part of the body is missing
    FRAME_BAD_LENGTH, // the length is outside what the type may have
    FRAME_COMPLETE    // the whole message is in the buffer
};

struct MessageFrame
{
    char type;
    int length; // as sent: counts itself and the body
    int end;    // buffer position behind the message; set when complete
};

// Reads the type and length at inputStart; inputCursor stops behind what was read.
FrameStatus pqGetMessageFrame(pg_conn* conn, MessageFrame* frame);

// The host of a load-balance redirect ('Y' reply), NUL included, has at most this many bytes.
const int LB_MAX_TARGET_HOST_BYTES = 268;

// While alive, the input getters see the buffer only up to `end`, so that the
// fields of one message are never read from the next.
struct RequestBounds
{
    // Defined here so that the message loop, which every message passes, inlines them.
    RequestBounds(pg_conn* conn, int end) : m_conn(conn), m_savedEnd(conn->inputEnd)
    {
        if (end < conn->inputEnd)
        {
            conn->inputEnd = end;
        }
    }
    ~RequestBounds() { m_conn->inputEnd = m_savedEnd; }
    RequestBounds(const RequestBounds&) = delete;
    RequestBounds& operator=(const RequestBounds&) = delete;

private:
    pg_conn* m_conn;
    int m_savedEnd;
};

// ---- fe-secure.cpp: transport and the SIGPIPE guard ----

ssize_t pqsecure_read(pg_conn* conn, void* ptr, size_t len);
ssize_t pqsecure_write(pg_conn* conn, const void* ptr, size_t len);
int pq_block_sigpipe(sigset_t* osigset, bool* sigpipePending);
void pq_reset_sigpipe(const sigset_t* osigset, bool sigpipePending, bool gotEpipe);

// ---- fe-secure-openssl.cpp: the TLS session ----

// Reads and writes through the open session; same results as pqsecure_read
// and pqsecure_write. The write runs inside pqsecure_write's SIGPIPE guard
// and reports through gotEpipe whether the socket met EPIPE.
ssize_t pgtls_read(pg_conn* conn, void* ptr, size_t len);
ssize_t pgtls_write(pg_conn* conn, const void* ptr, size_t len, bool* gotEpipe);
// True when the session holds decrypted bytes not yet read.
bool pgtls_read_pending(pg_conn* conn);
// Ends the session, if one is open.
void pqsecure_close(pg_conn* conn);
char* SSLerrmessage();
void SSLerrfree(char* buf);

// ---- fe-conn-record.cpp: making and freeing the record ----

pg_conn* makeEmptyPGconn();
// Frees everything the record owns, then the record.
void freePGconn(pg_conn* conn);
// Wipes a secret (a password) before freeing it; NULL ignored.
void pqFreeSecret(char* secret);
// Replaces *field by a copy of at most maxLength characters of value (NULL
// when value is NULL or memory is short), freeing the old text.
void pqReplaceString(char** field, const char* value, size_t maxLength = SIZE_MAX);

// ---- fe-connect-options.cpp: options, their defaults and the option string ----

struct ConnectionOptionRow
{
    const char* keyword;
    const char* firstEnvVar;
    const char* secondEnvVar;
    const char* compiledDefault;
    char* value;
};

struct EnvironmentOptionRow
{
    const char* firstEnvVar;
    const char* secondEnvVar;
    const char* parameterName;
};

extern const ConnectionOptionRow PQconninfoOptions[];
extern const EnvironmentOptionRow EnvironmentOptions[];

ConnectionOptionRow* conninfo_parse(const char* conninfo, PQExpBuffer errorMessage);
const char* conninfo_getval(const ConnectionOptionRow* connOptions, const char* keyword);
void PQconninfoFree(ConnectionOptionRow* connOptions);
bool connectOptions1(pg_conn* conn, const char* conninfo);
bool connectOptions2(pg_conn* conn);
// True for one of the six sslmode names (or none set); otherwise false with the value and the
// accepted names in errorMessage.
bool pqCheckSslmode(pg_conn* conn);
// The value of a text of decimal digits only that lies within 0..highest; -1 for any other text.
int pqWholeNumber(const char* text, int highest);
const int kHighestPort = 65535;

// ---- fe-service-file.cpp ----

// 0 success, 1 file missing, 2 line too long, 3 syntax error.
int parseServiceInfo(ConnectionOptionRow* options, PQExpBuffer errorMessage);

// ---- fe-password-file.cpp ----

char* PasswordFromFile(const char* hostname, const char* port, const char* dbname, const char* username);
bool pqGetHomeDirectory(char* buf, int bufsize);

// ---- fe-client-info.cpp: client identification ----

void PQsetClientOS(pg_conn* conn);
char* GetOSInfo();
void pqSetClientOSUserName(pg_conn* conn);

// ---- fe-conn-settings.cpp ----

int addressFamilyPreferenceFromString(const char* family);
// Bytes at which a row result of a buffer-limited connection turns partial:
// the result buffer limit plus 64 KiB, formed in 64 bits so that a limit near
// INT_MAX cannot wrap around to "never".
uint64_t pqResultBufferThreshold(const pg_conn* conn);

// ---- Result object (defined with pg_result) ----

enum ResultKind
{
    RESULT_KIND_DESCRIPTION = 1,
    RESULT_KIND_ORDINARY = 8
};

struct ColumnDescription
{
    char* name;
    char* schemaName;  // NULL when tableOid is 0
    char* tableName;   // NULL when tableOid is 0
    uint64_t tableOid;
    int columnNumber;
    int format;  // 0 text, 1 binary
    uint64_t typeOid;
    int typeLength;
    int typeModifier;
    uint8_t nullable;
    uint8_t identity;
};

struct CellValue
{
    int32_t length;  // -1 for NULL
    char* value;     // NUL-terminated; the result's emptyText for NULL
};

struct ParameterDescription
{
    uint64_t typeOid;
    int typeModifier;
    uint8_t notNull;
};

// Kept in the result's blocks; the text follows the record.
struct MessageField
{
    MessageField* next;
    char code;
    char* text;
};

struct pg_result
{
    int rowCount;
    int columnCount;
    ColumnDescription* columns;
    int columnCapacity;  // entries allocated in columns
    CellValue** rows;
    int rowCapacity;
    int parameterCount;
    ParameterDescription* parameters;
    ExecStatusType resultStatus;
    char commandTag[40];
    pg_result* next;  // chained command descriptions
    int kind;         // ResultKind
    int descriptionNumber;
    char* copyText;
    NoticeHooks noticeHooks;
    MessageType loadMessageType;
    int loadMessageLength;
    char* errorText;
    MessageField* errorFields;
    char emptyText[1];
    // Memory blocks: lists linked through each block's first 8 bytes. The
    // standard blocks in use (the current one first), the blocks of single
    // large requests, and standard blocks kept from cleared rows for reuse.
    char* currentBlock;
    char* ownBlocks;
    char* spareBlocks;
    int blockOffset;
    int blockSpaceLeft;
    uint64_t allocatedBytes;
    // While this is a partial result handed out and not yet lent back: the
    // connection that waits for it (so that freeing it there lets the
    // connection drop the rest of its rows).
    pg_conn* outstandingOn;
};

void* pqResultAlloc(pg_result* res, size_t nBytes, bool isBinary);
char* pqResultStrdup(pg_result* res, const char* str);
int pqAddTuple(pg_result* res, CellValue* tup);
// A zero-filled column array for columnCount columns (reusing or replacing the old one).
bool pqAllocColumns(pg_result* res, int columnCount);
// A new result of that status with a copy of the source's column descriptions; NULL when memory is short.
pg_result* pqCopyRowDescription(pg_conn* conn, const pg_result* source, ExecStatusType status);
void pqSetResultError(pg_result* res, const char* msg);
void pqCatenateResultError(pg_result* res, const char* msg);
void pqSaveMessageField(pg_result* res, char code, const char* value);

// Reports a client-side notice through the hooks' receiver, if any.
void pqInternalNotice(const NoticeHooks* hooks, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The connection's current result.
void pqAssignConnResult(pg_conn* conn, pg_result* res);
// Frees the connection's current result; result and currentRow become NULL.
void pqClearAsyncResult(pg_conn* conn);
void pqSaveErrorResult(pg_conn* conn);
pg_result* pqPrepareAsyncResult(pg_conn* conn);
// Takes back a partial result that the connection handed out; false (with
// the reason in errorMessage, the part still the caller's) when it is not that
// connection's outstanding part or the connection is bad.
bool pqLendBackPartialResult(pg_conn* conn, pg_result* partial);

void pqSaveParameterStatus(pg_conn* conn, const char* name, const char* value);

// ---- Backend message parser ----

void pqParseInput3(pg_conn* conn);
void handleSyncLoss(pg_conn* conn, char id, int msgLength);
int getNotify(pg_conn* conn);
int pqGetErrorNotice3(pg_conn* conn, bool isError);
int getParameterStatus(pg_conn* conn);
void handleMarsMessage(pg_conn* conn, int first, int second, uint64_t third);
int getCommandDescription(pg_conn* conn);
int getReadyForQuery(pg_conn* conn);
int getRowDescriptions(pg_conn* conn);
int getParamDescriptions(pg_conn* conn);
int getAnotherTuple(pg_conn* conn, int msgLength);
int getCopyStart(pg_conn* conn, ExecStatusType copyType);
int getTypeOidArray(uint32_t** table, int* count, pg_conn* conn, int columnCount);
int getTypeBaseOid(const uint32_t* table, int count, uint64_t* oid, pg_conn* conn);
void cleanTypeOidArray(uint32_t* table);
void createMsgResult(pg_conn* conn, int bodyLength, MessageType type);
int pg_strcasecmp(const char* s1, const char* s2);

// ---- Query sending and execution ----

int PQsendQueryStart(pg_conn* conn);
int PQsendQueryGuts(pg_conn* conn, const char* stmtName, int nParams, const uint64_t* paramTypes,
                    const char* const* paramValues, const int* paramLengths, const int* chunkCounts,
                    const int* const* chunkLengths, const int* paramFormats, int resultFormat);
// After a failed send: reads and parses what the server said before it went, then gives the
// connection up, since part of the client's output is lost.
void pqHandleSendFailure(pg_conn* conn);
void parseInput(pg_conn* conn);
bool PQexecStart(pg_conn* conn);
pg_result* PQexecFinish(pg_conn* conn);
pg_result* PQexecFinishFirst(pg_conn* conn);

// ---- Authentication ----

// A new copy of the effective user's login name, or NULL.
char* fe_getauthname(PQExpBuffer errorMessage);

// ---- Connection state machine: fe-connect.cpp, fe-connect-poll.cpp,
// fe-connect-auth.cpp, fe-startup-packet.cpp, fe-close.cpp ----

// Protocol versions, major * 65536 + minor.
const uint32_t PG_PROTOCOL_3_1 = 196609;
const uint32_t PG_PROTOCOL_3_4 = 196612;
const uint32_t PG_PROTOCOL_3_5 = 196613;
const uint32_t PG_PROTOCOL_3_6 = 196614;

int connectDBStart(pg_conn* conn);
int connectDBComplete(pg_conn* conn);
int connectDBReStart(pg_conn* conn, int port, const char* host);
int pqPacketSend(pg_conn* conn, char packType, const void* buf, size_t bufLen);
char* pqBuildStartupPacket3(pg_conn* conn, int* packetlen, const EnvironmentOptionRow* options);
int build_startup_packet(const pg_conn* conn, char* packet, const EnvironmentOptionRow* options);
bool connectNoDelay(pg_conn* conn);
void connectFailureMessage(pg_conn* conn, int errorNumber);
bool isAuthRejected(const pg_conn* conn);
int getaddrinfo_all(const char* hostname, const char* servname, const addrinfo* hintp, addrinfo** result);
void freeaddrinfo_all(int hintFamily, addrinfo* ai);
void closePGconn(pg_conn* conn);
// Closes TLS and the socket of a failed or abandoned attempt, forgets its
// buffered bytes and pending result.
void pqDropServerSocket(pg_conn* conn);
// Closes the socket and marks the connection bad; what was read stays to be parsed.
void pqAbandonConnection(pg_conn* conn);


// ---- TLS handshake (fe-secure-handshake.cpp) ----

// Prepares a TLS session on the connected socket; -1 with the reason in errorMessage.
int pqsecure_initialize(pg_conn* conn);
// One step of the TLS handshake.
PollingStatus pqsecure_open_client(pg_conn* conn);
// OpenSSL's client-certificate callback: 1 with the certificate and key, 0 without.
int pqsecure_client_cert_cb(SSL* ssl, X509** x509, EVP_PKEY** pkey);

// ---- fe-secure-host-name.cpp ----

// True when sslmode is not verify-full or the peer certificate names the
// connection's host; otherwise the reason is in errorMessage.
bool verify_peer_name_matches_certificate(pg_conn* conn);
// "*.b.com" matches a host with exactly one more label in front, ignoring case.
bool wildcard_certificate_match(const char* pattern, const char* host);

// ---- fe-notice-hooks.cpp ----

void defaultNoticeReceiver(void* arg, const pg_result* res);
void defaultNoticeProcessor(void* arg, const char* message);

#endif
