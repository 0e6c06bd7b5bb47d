// Making a connection record with its defaults, and freeing everything it owns.

#include "libpq-int.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
const int kInitialBufferSize = 16384;
const int kDefaultResultBufferLimit = 131072;

void freeNotifications(NotificationList* list)
{
    NotificationEntry* entry = list->head;
    while (entry)
    {
        NotificationEntry* next = entry->next;
        free(entry);
        entry = next;
    }
    list->head = list->tail = nullptr;
}

void freeParameterStatus(pg_conn* conn)
{
    ParameterStatusEntry* entry = conn->parameterStatus;
    while (entry)
    {
        ParameterStatusEntry* next = entry->next;
        free(entry);
        entry = next;
    }
    conn->parameterStatus = nullptr;
}

// The table holds the addresses of the fields so that each can be both freed and reset. A new
// string option owned by the connection must be added here, or it leaks.
void freeOptionStrings(pg_conn* conn)
{
    char** const fields[] = {
        &conn->host,         &conn->certificateHost, &conn->hostaddr,       &conn->port,
        &conn->socketPath,   &conn->tty,             &conn->connect_timeout, &conn->options,
        &conn->dbname,       &conn->user,            &conn->sslmode,        &conn->krbsrvname,
        &conn->krbhostname,  &conn->clientLabel,     &conn->sslCaFile,      &conn->sslKeyFile,
        &conn->sslCertFile,  &conn->clientTypeName,  &conn->clientVersion,  &conn->clientOS,
        &conn->clientOSUserName,
    };
    for (char** field : fields)
    {
        free(*field);
        *field = nullptr;
    }
    // The password is kept out of the table because it has to be wiped before it is freed.
    pqFreeSecret(conn->password);
    conn->password = nullptr;
}
} // namespace

void pqFreeSecret(char* secret)
{
    if (!secret)
        return;
    // Wipes up to the first NUL, so the secret must be a terminated string. The wipe has to come
    // before free(), while the memory is still ours.
    explicit_bzero(secret, strlen(secret));
    free(secret);
}

// Keeps at most maxLength characters: a 200-character name with a limit of 127 is cut to 127. The
// old string is freed first, so value must not point into it.
void pqReplaceString(char** field, const char* value, size_t maxLength)
{
    free(*field);
    *field = value ? strndup(value, maxLength) : nullptr;
}

pg_conn* makeEmptyPGconn()
{
    pg_conn* conn = static_cast<pg_conn*>(calloc(1, sizeof(pg_conn)));
    if (!conn)
        return nullptr;

    conn->noticeHooks.noticeReceiver = defaultNoticeReceiver;
    conn->noticeHooks.noticeProcessor = defaultNoticeProcessor;
    conn->status = CONN_PHASE_BAD;
    conn->asyncStatus = ASYNC_STATUS_IDLE;
    conn->transactionStatus = TRANS_STATUS_IDLE;
    conn->errorVerbosity = 1;
    // Zero is a valid descriptor, so the zeroed record needs -1 here; otherwise freeing an
    // unconnected record would close descriptor 0.
    conn->socket = -1;
    conn->allowSslTry = 1;
    conn->resultBufferLimit = kDefaultResultBufferLimit;
    conn->loginDeadline = -1;

    conn->inputBufferSize = kInitialBufferSize;
    conn->inputBuffer = static_cast<char*>(malloc(kInitialBufferSize));
    conn->outputBufferSize = kInitialBufferSize;
    conn->outputBuffer = static_cast<char*>(malloc(kInitialBufferSize));
    initPQExpBuffer(&conn->errorMessage);
    initPQExpBuffer(&conn->workBuffer);

    // All four allocations are tested together, since freePGconn copes with a record that has only
    // some of them.
    if (!conn->inputBuffer || !conn->outputBuffer || !conn->errorMessage.data || !conn->workBuffer.data)
    {
        freePGconn(conn);
        return nullptr;
    }
    return conn;
}

void freePGconn(pg_conn* conn)
{
    // Done while the record still exists: it cuts the link from a partial result the caller may
    // hold, which would otherwise point at freed memory.
    pqClearAsyncResult(conn);
    pqsecure_close(conn);
    if (conn->socket >= 0)
        close(conn->socket);

    freeOptionStrings(conn);
    freeNotifications(&conn->notifications);
    if (conn->addressList)
        freeaddrinfo(conn->addressList);
    freeParameterStatus(conn);
    free(conn->inputBuffer);
    free(conn->outputBuffer);
    termPQExpBuffer(&conn->errorMessage);
    termPQExpBuffer(&conn->workBuffer);
    free(conn);
}
