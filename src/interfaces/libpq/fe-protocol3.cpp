// The backend message loop: frames each message in the input buffer and
// dispatches it by type and by the state of the command in progress.

#include "libpq-int.h"

#include <cstring>
#include <unistd.h>

namespace
{
// What handling one message came to.
enum MessageOutcome
{
    MESSAGE_DONE,      // handled; its length is checked and it is consumed
    MESSAGE_MALFORMED, // a field does not fit the message
    MESSAGE_LEAVE      // stop parsing and leave the message in the buffer
};

bool isDescription(const pg_result* res) { return res != NULL && res->kind == RESULT_KIND_DESCRIPTION; }

// A result made for a message: installed when there is no current result or
// the current one is only a command description.
void installIfNone(pg_conn* conn, ExecStatusType status)
{
    if (conn->result != NULL && !isDescription(conn->result))
    {
        return;
    }
    pg_result* res = PQmakeEmptyPGresult(conn, status);
    if (res == NULL)
    {
        printfPQExpBuffer(&conn->errorMessage, "out of memory for query result\n");
        pqSaveErrorResult(conn);
        return;
    }
    pqAssignConnResult(conn, res);
}

void finishPartialResult(pg_conn* conn)
{
    if (conn->result->resultStatus == PGRES_PARTIAL_RESULT)
    {
        conn->result->resultStatus = PGRES_FINAL_RESULT;
        conn->rowsPending = 0;
    }
}

void setCommandTag(pg_result* res, const char* tag)
{
    if (res == NULL)
    {
        return;
    }
    std::strncpy(res->commandTag, tag, sizeof res->commandTag - 1);
    res->commandTag[sizeof res->commandTag - 1] = '\0';
}

void reportError(pg_conn* conn)
{
    pqSaveErrorResult(conn);
    conn->asyncStatus = ASYNC_STATUS_READY;
}

// Applied after every added row: a full result is handed out as a part.
void applyPartialResultRule(pg_conn* conn)
{
    pg_result* res = conn->result;
    bool full = false;
    if (conn->clientType == CLIENT_TYPE_BUFFER_LIMITED)
    {
        full = conn->resultBufferLimit > 0 && res->allocatedBytes >= pqResultBufferThreshold(conn);
    }
    else if (conn->clientType == CLIENT_TYPE_ROW_LIMITED)
    {
        full = static_cast<uint64_t>(res->rowCount) >= conn->rowLimit;
    }
    if (full)
    {
        conn->asyncStatus = ASYNC_STATUS_READY;
        res->resultStatus = PGRES_PARTIAL_RESULT;
        conn->rowsPending = 1;
    }
    else
    {
        conn->rowsPending = 0;
    }
}

MessageOutcome dataRow(pg_conn* conn, int msgLength, int msgEnd)
{
    pg_result* res = conn->result;
    if (conn->discardRows)
    {
        conn->inputCursor = msgEnd;
        return MESSAGE_DONE;
    }
    if (res != NULL && (res->resultStatus == PGRES_TUPLES_OK || res->resultStatus == PGRES_PARTIAL_RESULT))
    {
        if (getAnotherTuple(conn, msgLength) != 0)
        {
            return MESSAGE_MALFORMED;
        }
        if (conn->result == res)
        {
            applyPartialResultRule(conn);
        }
        return MESSAGE_DONE;
    }
    if (res == NULL || res->resultStatus != PGRES_FATAL_ERROR)
    {
        printfPQExpBuffer(&conn->errorMessage,
                          "server sent data (\"D\" message) without prior row description (\"T\" message)\n");
        pqSaveErrorResult(conn);
    }
    conn->inputCursor = msgEnd;
    return MESSAGE_DONE;
}

MessageOutcome loadMessage(pg_conn* conn, int msgLength, MessageType type)
{
    createMsgResult(conn, msgLength - 4, type);
    return MESSAGE_LEAVE;
}

MessageOutcome unexpectedType(pg_conn* conn, char id, int msgEnd)
{
    printfPQExpBuffer(&conn->errorMessage, "unexpected response from server; first received character was \"%c\"\n",
                      id);
    reportError(conn);
    conn->inputCursor = msgEnd;
    return MESSAGE_DONE;
}

MessageOutcome checked(int rc) { return rc == 0 ? MESSAGE_DONE : MESSAGE_MALFORMED; }

MessageOutcome marsFetch(pg_conn* conn, int msgEnd)
{
    if (conn->result == NULL || isDescription(conn->result))
    {
        printfPQExpBuffer(&conn->errorMessage,
                          "mars fectch message received when client is not in a good state for mars result.\n");
        pqSaveErrorResult(conn);
        conn->inputCursor = msgEnd;
        return MESSAGE_DONE;
    }
    int first;
    int second;
    uint64_t third;
    if (pqGetInt(&first, 4, conn) || pqGetInt(&second, 4, conn) || pqGetInt64(&third, conn))
    {
        return MESSAGE_MALFORMED;
    }
    handleMarsMessage(conn, first, second, third);
    return MESSAGE_DONE;
}

MessageOutcome commandComplete(pg_conn* conn)
{
    const char* tag;
    if (pqGetsInPlace(&tag, conn))
    {
        return MESSAGE_MALFORMED;
    }
    if (conn->result == NULL || isDescription(conn->result))
    {
        installIfNone(conn, PGRES_COMMAND_OK);
    }
    else
    {
        finishPartialResult(conn);
    }
    setCommandTag(conn->result, tag);
    conn->asyncStatus = ASYNC_STATUS_READY;
    return MESSAGE_DONE;
}

MessageOutcome portalSuspended(pg_conn* conn)
{
    if (conn->result == NULL || isDescription(conn->result))
    {
        installIfNone(conn, PGRES_TUPLES_OK);
    }
    else
    {
        finishPartialResult(conn);
    }
    setCommandTag(conn->result, "PREPARE");
    conn->asyncStatus = ASYNC_STATUS_READY;
    return MESSAGE_DONE;
}

MessageOutcome keyData(pg_conn* conn)
{
    int pid;
    int key;
    if (pqGetInt(&pid, 4, conn) || pqGetInt(&key, 4, conn))
    {
        return MESSAGE_MALFORMED;
    }
    conn->backendPid = pid;
    conn->cancelKey = key;
    return MESSAGE_DONE;
}

// A message while a command runs (BUSY or COPY_IN).
MessageOutcome dispatchActive(pg_conn* conn, char id, int msgLength, int msgEnd)
{
    const bool copyLocal = conn->queryClass == 4;
    switch (id)
    {
    case 'C':
        return commandComplete(conn);
    case 'D':
        return dataRow(conn, msgLength, msgEnd);
    case 'E':
    {
        const int rc = pqGetErrorNotice3(conn, true);
        conn->asyncStatus = ASYNC_STATUS_READY;
        return checked(rc);
    }
    case 'F':
        conn->queryClass = 4;
        return loadMessage(conn, msgLength, VerifyLoadFiles);
    case 'G':
        if (copyLocal)
        {
            return loadMessage(conn, msgLength, InitiateStdinLoad);
        }
        if (getCopyStart(conn, PGRES_COPY_IN))
        {
            return MESSAGE_MALFORMED;
        }
        conn->asyncStatus = ASYNC_STATUS_COPY_IN;
        return MESSAGE_DONE;
    case 'H':
        return loadMessage(conn, msgLength, LoadNewFile);
    case 'I':
        installIfNone(conn, PGRES_EMPTY_QUERY);
        conn->asyncStatus = ASYNC_STATUS_READY;
        return MESSAGE_DONE;
    case 'J':
        if (copyLocal)
        {
            return loadMessage(conn, msgLength, EndofBatch);
        }
        conn->asyncStatus = ASYNC_STATUS_COPY_IN;
        return MESSAGE_DONE;
    case 'K':
        return keyData(conn);
    case 'O':
        return loadMessage(conn, msgLength, WriteFile);
    case 'S':
        return checked(getParameterStatus(conn));
    case 'T':
        if (conn->result != NULL && !isDescription(conn->result) && conn->queryClass != 3)
        {
            // The current result goes out first; this row description starts the next one.
            conn->asyncStatus = ASYNC_STATUS_READY;
            return MESSAGE_LEAVE;
        }
        return checked(getRowDescriptions(conn));
    case 'Z':
        if (conn->result != NULL)
        {
            // A result still pending goes out before the command ends: an
            // error found in the command's data as it is, a result the server
            // left unfinished as an error, so that nothing stays behind unseen
            // and a caller that lent a part gets an answer back.
            if (conn->result->resultStatus != PGRES_FATAL_ERROR)
            {
                printfPQExpBuffer(&conn->errorMessage,
                                  "server ended the command before its result was complete\n");
                pqSaveErrorResult(conn);
            }
            conn->asyncStatus = ASYNC_STATUS_READY;
            return MESSAGE_LEAVE;
        }
        if (getReadyForQuery(conn))
        {
            return MESSAGE_MALFORMED;
        }
        conn->asyncStatus = ASYNC_STATUS_IDLE;
        conn->discardRows = 0;
        return MESSAGE_DONE;
    case '_':
        return marsFetch(conn, msgEnd);
    case 'c':
        if (copyLocal)
        {
            return loadMessage(conn, msgLength, EndofLoad);
        }
        return unexpectedType(conn, id, msgEnd);
    case 'd':
        conn->inputCursor = msgEnd;
        return MESSAGE_DONE;
    case 'm':
        if (getCommandDescription(conn))
        {
            return MESSAGE_MALFORMED;
        }
        if (conn->queryClass == 3)
        {
            conn->asyncStatus = ASYNC_STATUS_READY;
        }
        return MESSAGE_DONE;
    case 'n':
        installIfNone(conn, PGRES_COMMAND_OK);
        if (conn->queryClass == 3)
        {
            conn->asyncStatus = ASYNC_STATUS_READY;
        }
        return MESSAGE_DONE;
    case 's':
        return portalSuspended(conn);
    case 't':
        return checked(getParamDescriptions(conn));
    case '1':
        if (conn->queryClass == 0 || conn->queryClass == 2)
        {
            installIfNone(conn, PGRES_COMMAND_OK);
            conn->asyncStatus = ASYNC_STATUS_READY;
        }
        return MESSAGE_DONE;
    case '2':
    case '3':
        return MESSAGE_DONE;
    default:
        return unexpectedType(conn, id, msgEnd);
    }
}

MessageOutcome dispatchIdle(pg_conn* conn, char id, int msgEnd)
{
    switch (id)
    {
    case 'E':
        return checked(pqGetErrorNotice3(conn, false));
    case 'S':
        return checked(getParameterStatus(conn));
    default:
        pqInternalNotice(&conn->noticeHooks, "message type 0x%02x arrived from server while idle",
                         static_cast<unsigned char>(id));
        conn->inputCursor = msgEnd;
        return MESSAGE_DONE;
    }
}

// Whether the message may be handled now; false leaves it for later.
bool mayHandle(const pg_conn* conn, char id)
{
    if (id == 'A' || id == 'N')
    {
        return true;
    }
    return conn->asyncStatus == ASYNC_STATUS_BUSY || conn->asyncStatus == ASYNC_STATUS_COPY_IN ||
           conn->asyncStatus == ASYNC_STATUS_IDLE;
}

MessageOutcome dispatch(pg_conn* conn, char id, int msgLength, int msgEnd)
{
    if (id == 'A')
    {
        return checked(getNotify(conn));
    }
    if (id == 'N')
    {
        return checked(pqGetErrorNotice3(conn, false));
    }
    if (conn->asyncStatus == ASYNC_STATUS_IDLE)
    {
        return dispatchIdle(conn, id, msgEnd);
    }
    return dispatchActive(conn, id, msgLength, msgEnd);
}

void reportLengthMismatch(pg_conn* conn, char id)
{
    if (conn->asyncStatus == ASYNC_STATUS_IDLE)
    {
        // The server owes nothing while idle: making a result of this would
        // leave the next call waiting for an answer that never comes.
        pqInternalNotice(&conn->noticeHooks, "message contents do not agree with length in message type \"%c\"",
                         id);
        return;
    }
    printfPQExpBuffer(&conn->errorMessage, "message contents do not agree with length in message type \"%c\"\n", id);
    pqSaveErrorResult(conn);
    conn->currentRow = NULL;
    conn->asyncStatus = ASYNC_STATUS_READY;
}
} // namespace

void pqParseInput3(pg_conn* conn)
{
    for (;;)
    {
        MessageFrame frame;
        const FrameStatus status = pqGetMessageFrame(conn, &frame);
        if (status == FRAME_BAD_LENGTH)
        {
            handleSyncLoss(conn, frame.type, frame.length);
            return;
        }
        if (status != FRAME_COMPLETE || !mayHandle(conn, frame.type))
        {
            return;
        }
        MessageOutcome outcome;
        {
            RequestBounds bounds(conn, frame.end);
            outcome = dispatch(conn, frame.type, frame.length, frame.end);
        }
        if (outcome == MESSAGE_LEAVE)
        {
            return;
        }
        // The whole message is in the buffer, so a field that does not fit
        // is a malformed message: report it and go on with the next one
        // instead of waiting for bytes that will never come.
        if (outcome == MESSAGE_MALFORMED || conn->inputCursor != frame.end)
        {
            reportLengthMismatch(conn, frame.type);
        }
        conn->inputStart = frame.end;
    }
}

void handleSyncLoss(pg_conn* conn, char id, int msgLength)
{
    if (conn->status == CONN_PHASE_AUTHENTICATED)
        printfPQExpBuffer(&conn->errorMessage,
                          "unexpected message from server during startup: type \"%c\", length %d\n", id, msgLength);
    else
        printfPQExpBuffer(&conn->errorMessage,
                          "lost synchronization with server: got message type \"%c\", length %d\n", id, msgLength);
    pqSaveErrorResult(conn);
    conn->asyncStatus = ASYNC_STATUS_READY;
    pqAbandonConnection(conn);
}
