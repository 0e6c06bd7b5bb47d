// The smaller backend messages: notifications, parameter statuses, command
// descriptions, ready-for-query, mars fetch, and COPY LOCAL recognition.

#include "libpq-int.h"

#include <cstdlib>
#include <cstring>

// Stores what the small backend messages carry: queued notifications, parameter values, the
// transaction status, or a result for a command description or load message. The readers return -1
// when a field does not fit, and the message loop reports that. Notifications and parameter
// statuses read through conn->workBuffer, so a text there must be used or copied before the next
// read into it. The mars and load handlers return nothing and steer the loop through asyncStatus.
int getNotify(pg_conn* conn)
{
    int processId;
    if (pqGetInt(&processId, 4, conn) || pqGets(&conn->workBuffer, conn))
    {
        return -1;
    }
    // Both texts are read through the work buffer: keep the channel first.
    const size_t channelSize = std::strlen(conn->workBuffer.data) + 1;
    char* channel = static_cast<char*>(std::malloc(channelSize));
    if (channel == NULL)
    {
        // The notification is lost, but its payload is still consumed so that the cursor ends
        // where the message does.
        return pqGets(&conn->workBuffer, conn);
    }
    std::memcpy(channel, conn->workBuffer.data, channelSize);
    if (pqGets(&conn->workBuffer, conn))
    {
        std::free(channel);
        return -1;
    }
    const size_t payloadSize = std::strlen(conn->workBuffer.data) + 1;
    // One block holds the entry and both texts, so a single free releases it. Channel "jobs" takes
    // 5 bytes with its terminator, so the payload starts 5 bytes after it.
    char* space = static_cast<char*>(std::malloc(sizeof(NotificationEntry) + channelSize + payloadSize));
    if (space != NULL)
    {
        NotificationEntry* entry = reinterpret_cast<NotificationEntry*>(space);
        entry->channel = space + sizeof(NotificationEntry);
        entry->payload = entry->channel + channelSize;
        std::memcpy(entry->channel, channel, channelSize);
        std::memcpy(entry->payload, conn->workBuffer.data, payloadSize);
        entry->processId = processId;
        entry->next = NULL;
        // A NULL tail means an empty queue, where the new entry becomes head as well as tail.
        if (conn->notifications.tail != NULL)
        {
            conn->notifications.tail->next = entry;
        }
        else
        {
            conn->notifications.head = entry;
        }
        conn->notifications.tail = entry;
    }
    std::free(channel);
    return 0;
}

int getParameterStatus(pg_conn* conn)
{
    if (pqGets(&conn->workBuffer, conn))
    {
        return -1;
    }
    PQExpBufferData value;
    initPQExpBuffer(&value);
    // The value gets its own buffer because the name still sits in the work buffer.
    if (pqGets(&value, conn))
    {
        termPQExpBuffer(&value);
        return -1;
    }
    if (value.data != NULL)
    {
        pqSaveParameterStatus(conn, conn->workBuffer.data, value.data);
    }
    termPQExpBuffer(&value);
    return 0;
}

int getCommandDescription(pg_conn* conn)
{
    pg_result* res = PQmakeEmptyPGresult(conn, PGRES_COMMAND_OK);
    if (res == NULL)
    {
        return -1;
    }
    // This mark lets a later result or error tell a mere description from a real result and take
    // its place.
    res->kind = RESULT_KIND_DESCRIPTION;
    int number;
    const char* text;
    if (pqGetsInPlace(&text, conn))
    {
        PQclear(res);
        return -1;
    }
    std::strncpy(res->commandTag, text, sizeof res->commandTag - 1);
    if (pqGetInt(&number, 2, conn) || pqGetsInPlace(&text, conn))
    {
        PQclear(res);
        return -1;
    }
    // Kept unsigned, unlike getInt16: the bytes FF FF give 65535, not -1.
    res->descriptionNumber = static_cast<uint16_t>(number);
    res->copyText = pqResultStrdup(res, text);
    if (res->copyText == NULL)
    {
        PQclear(res);
        return -1;
    }
    pqAssignConnResult(conn, res);
    return 0;
}

// Sets the transaction status only; the caller moves asyncStatus to idle. An unknown indicator
// still counts as read and gives TRANS_STATUS_UNKNOWN.
int getReadyForQuery(pg_conn* conn)
{
    char indicator;
    if (pqGetc(&indicator, conn))
    {
        return -1;
    }
    switch (indicator)
    {
    case 'I':
        conn->transactionStatus = TRANS_STATUS_IDLE;
        break;
    case 'T':
        conn->transactionStatus = TRANS_STATUS_IN_TRANSACTION;
        break;
    case 'E':
        conn->transactionStatus = TRANS_STATUS_IN_ERROR;
        break;
    default:
        conn->transactionStatus = TRANS_STATUS_UNKNOWN;
        break;
    }
    return 0;
}

void handleMarsMessage(pg_conn* conn, int /*first*/, int second, uint64_t /*third*/)
{
    // A second value of 1 keeps the result open for further messages.
    if (second != 1)
    {
        conn->asyncStatus = ASYNC_STATUS_READY;
    }
}

// The message itself stays in the buffer. The load state set at the end keeps the loop from
// dispatching it again until that state changes.
void createMsgResult(pg_conn* conn, int bodyLength, MessageType type)
{
    if (conn->result == NULL)
    {
        conn->result = PQmakeEmptyPGresult(conn, PGRES_COPY_MESSAGE);
    }
    if (conn->result != NULL)
    {
        conn->result->resultStatus = PGRES_COPY_MESSAGE;
        conn->result->loadMessageType = type;
        // The caller has already taken off the 4 bytes of the length word: a message length of 20
        // arrives here as 16.
        conn->result->loadMessageLength = bodyLength;
    }
    conn->asyncStatus = ASYNC_STATUS_LOAD_MESSAGE;
}
