// Error and notice messages: their fields, their text, and where they go.

#include "libpq-int.h"

namespace
{
// Builds a result from an error or notice message and decides where it goes. pqGetErrorNotice3
// reads the fields into the result, composes the readable text from them, then either installs the
// result as the connection's current one or shows it to the notice receiver and clears it. The
// text lives in a local buffer that must outlast both routes.
constexpr uint32_t kProtocol33 = 0x30003;

// The text an application sees: severity, code, message, position, then
// detail, hint and context lines.
void buildMessageText(PQExpBuffer text, const pg_result* res, const pg_conn* conn)
{
    const char* value;
    if ((value = PQresultErrorField(res, 'S')) != NULL)
    {
        appendPQExpBuffer(text, "%s ", value);
    }
    if (conn->protocolVersion >= kProtocol33 && (value = PQresultErrorField(res, 'V')) != NULL)
    {
        appendPQExpBufferStr(text, value);
    }
    appendPQExpBufferStr(text, ":  ");
    if ((value = PQresultErrorField(res, 'M')) != NULL)
    {
        appendPQExpBufferStr(text, value);
    }
    if ((value = PQresultErrorField(res, 'P')) != NULL)
    {
        appendPQExpBuffer(text, " at character %s", value);
    }
    // Ends the first line even when there is no message or position, so detail, hint and context
    // start on lines of their own.
    appendPQExpBufferChar(text, '\n');
    if ((value = PQresultErrorField(res, 'D')) != NULL)
    {
        appendPQExpBuffer(text, "DETAIL:  %s\n", value);
    }
    if ((value = PQresultErrorField(res, 'H')) != NULL)
    {
        appendPQExpBuffer(text, "HINT:  %s\n", value);
    }
    if ((value = PQresultErrorField(res, 'W')) != NULL)
    {
        appendPQExpBuffer(text, "CONTEXT:  %s\n", value);
    }
}

// Each field is a code byte and a string; a zero code ends the list, so a message with no fields
// succeeds at once. The string is saved before the next turn reads into the same work buffer.
int readFields(pg_result* res, pg_conn* conn)
{
    for (;;)
    {
        char code;
        if (pqGetc(&code, conn))
        {
            return -1;
        }
        if (code == 0)
        {
            return 0;
        }
        if (pqGets(&conn->workBuffer, conn))
        {
            return -1;
        }
        pqSaveMessageField(res, code, conn->workBuffer.data);
    }
}

// Takes ownership of res. The old result is cleared before conn->result is overwritten, or it
// would be lost.
void installError(pg_conn* conn, pg_result* res, const char* text)
{
    pqSetResultError(res, text);
    pqClearAsyncResult(conn);
    conn->result = res;
    printfPQExpBuffer(&conn->errorMessage, "%s", text);
}

// The receiver only borrows res, which is cleared as soon as it returns. Without a receiver the
// notice is dropped.
void deliverNotice(pg_conn* conn, pg_result* res, const char* text)
{
    pqSetResultError(res, text);
    if (conn->noticeHooks.noticeReceiver != NULL)
    {
        conn->noticeHooks.noticeReceiver(conn->noticeHooks.noticeReceiverArg, res);
    }
    PQclear(res);
}
} // namespace

int pqGetErrorNotice3(pg_conn* conn, bool isError)
{
    pg_result* res = PQmakeEmptyPGresult(conn, PGRES_EMPTY_QUERY);
    if (res == NULL)
    {
        return -1;
    }
    res->resultStatus = isError ? PGRES_FATAL_ERROR : PGRES_NONFATAL_ERROR;
    // Nothing on the connection's current result has changed yet, so a malformed message leaves it
    // in place.
    if (readFields(res, conn))
    {
        PQclear(res);
        return -1;
    }
    PQExpBufferData text;
    initPQExpBuffer(&text);
    buildMessageText(&text, res, conn);
    const char* message = text.data != NULL ? text.data : "out of memory\n";

    bool tookChain = false;
    if (conn->result != NULL && conn->result->kind == RESULT_KIND_DESCRIPTION)
    {
        // The description moves behind the new result and off the connection, so installError's
        // clearing does not reach it. A notice that takes one over is installed as well, not sent
        // to the receiver.
        res->next = conn->result;
        conn->result = NULL;
        conn->currentRow = NULL;
        tookChain = true;
    }
    if (isError || tookChain)
    {
        installError(conn, res, message);
    }
    else
    {
        deliverNotice(conn, res, message);
    }
    termPQExpBuffer(&text);
    return 0;
}
