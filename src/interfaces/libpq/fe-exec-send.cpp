// Sending the frontend messages of a command.

#include "libpq-int.h"

namespace
{
// Replaces the connection's error text and returns 0, which also serves as false in startPrepare.
// Nothing has been put into the send buffer yet, so the connection stays usable.
int refuse(pg_conn* conn, const char* text)
{
    printfPQExpBuffer(&conn->errorMessage, "%s", text);
    return 0;
}

// For failures once building has begun: the buffer may hold half a message, so the connection is
// given up instead of merely refusing the call.
int sendFailed(pg_conn* conn)
{
    pqHandleSendFailure(conn);
    return 0;
}

// Sends what was built; the command runs once the bytes are out.
int finishSend(pg_conn* conn, int queryClass)
{
    // PQputCopyEnd looks at the class later and adds a Sync for any value but 0. Plain queries and
    // PQsendParse use 0, execution 1, prepare 2 and describe 3.
    conn->queryClass = queryClass;
    // Only a negative result is a failure. A positive one means bytes are still waiting, and
    // waitAndRead in fe-exec.cpp goes on flushing them before it reads.
    if (pqFlush(conn) < 0)
    {
        return sendFailed(conn);
    }
    conn->asyncStatus = ASYNC_STATUS_BUSY;
    return 1;
}

// A Sync has no body. After an error in the extended protocol the server skips everything up to
// the next Sync, so a command without one would not get its closing answer.
int putSync(pg_conn* conn)
{
    return (pqPutMsgStart('S', conn) < 0 || pqPutMsgEnd(conn) < 0) ? -1 : 0;
}

// Type OIDs travel as their low 32 bits.
int putTypeOids(pg_conn* conn, int nParams, const uint64_t* paramTypes)
{
    for (int i = 0; i < nParams; ++i)
    {
        // The cast to uint32_t drops the high half: 0x100000019 is sent as 0x19, that is 25.
        if (pqPutInt(static_cast<int>(static_cast<uint32_t>(paramTypes[i])), 4, conn) < 0)
        {
            return -1;
        }
    }
    return 0;
}

int putParse(pg_conn* conn, const char* stmtName, const char* query, int nParams, const uint64_t* paramTypes)
{
    // The count must match the OIDs that follow it. With nParams 3 and paramTypes NULL the count
    // is 0, no OIDs are written and the server works out the types itself.
    const int typeCount = (nParams > 0 && paramTypes != NULL) ? nParams : 0;
    return (pqPutMsgStart('P', conn) < 0 || pqPuts(stmtName, conn) < 0 || pqPuts(query, conn) < 0 ||
            pqPutInt(typeCount, 2, conn) < 0 || putTypeOids(conn, typeCount, paramTypes) < 0 || pqPutMsgEnd(conn) < 0)
               ? -1
               : 0;
}

int putDescribe(pg_conn* conn, char kind, const char* name)
{
    return (pqPutMsgStart('D', conn) < 0 || pqPutc(kind, conn) < 0 || pqPuts(name, conn) < 0 || pqPutMsgEnd(conn) < 0)
               ? -1
               : 0;
}

// Describe and Execute of the unnamed portal, then the Sync that ends the command.
int putPortalExecution(pg_conn* conn)
{
    // The 4-byte 0 after the portal name is Execute's row limit and stands for no limit. The empty
    // names refer to the portal that putBind creates, so Bind has to be built first.
    return (putDescribe(conn, 'P', "") < 0 || pqPutMsgStart('E', conn) < 0 || pqPuts("", conn) < 0 ||
            pqPutInt(0, 4, conn) < 0 || pqPutMsgEnd(conn) < 0 || putSync(conn) < 0)
               ? -1
               : 0;
}

// Writes one value of the Bind message as a 4-byte length followed by the bytes. A length of -1
// without bytes marks a null, which keeps it distinct from an empty value of length 0.
int putParameterValue(pg_conn* conn, int i, const char* const* paramValues, const int* paramLengths,
                      const int* chunkCounts, const int* const* chunkLengths)
{
    if (chunkCounts != NULL)
    {
        if (chunkCounts[i] < 1)
        {
            return pqPutInt(-1, 4, conn);
        }
        // The length is sent once for the whole value, so it must equal the sum of the chunk
        // lengths: chunks of 6 and 4 bytes need paramLengths[i] to be 10. With any other total the
        // server would look for the next field in the wrong place.
        if (pqPutInt(paramLengths[i], 4, conn) < 0)
        {
            return -1;
        }
        // With chunks, the parameter's entry is the array of chunk pointers.
        const char* const* chunks = reinterpret_cast<const char* const*>(paramValues[i]);
        for (int j = 0; j < chunkCounts[i]; ++j)
        {
            if (pqPutnchar(chunks[j], static_cast<size_t>(chunkLengths[i][j]), conn) < 0)
            {
                return -1;
            }
        }
        return 0;
    }
    if (paramValues == NULL || paramValues[i] == NULL)
    {
        return pqPutInt(-1, 4, conn);
    }
    if (pqPutInt(paramLengths[i], 4, conn) < 0 ||
        pqPutnchar(paramValues[i], static_cast<size_t>(paramLengths[i]), conn) < 0)
    {
        return -1;
    }
    return 0;
}

int putBind(pg_conn* conn, const char* stmtName, int nParams, const uint64_t* paramTypes,
            const char* const* paramValues, const int* paramLengths, const int* chunkCounts,
            const int* const* chunkLengths, const int* paramFormats, int resultFormat)
{
    // Without formats the count written is 0, which tells the server that all parameters are text.
    const bool withFormats = nParams > 0 && paramFormats != NULL;
    if (pqPutMsgStart('B', conn) < 0 || pqPuts("", conn) < 0 || pqPuts(stmtName, conn) < 0 ||
        pqPutInt(withFormats ? nParams : 0, 2, conn) < 0)
    {
        return -1;
    }
    for (int i = 0; withFormats && i < nParams; ++i)
    {
        if (pqPutInt(paramFormats[i], 2, conn) < 0)
        {
            return -1;
        }
    }
    // The OIDs sit between the parameter count and the first value and have no count of their own.
    // With nParams 2 and types given, 8 bytes come before the first length; with paramTypes NULL
    // the first length follows at once.
    if (pqPutInt(nParams, 2, conn) < 0 || (nParams > 0 && paramTypes != NULL && putTypeOids(conn, nParams, paramTypes)))
    {
        return -1;
    }
    for (int i = 0; i < nParams; ++i)
    {
        if (putParameterValue(conn, i, paramValues, paramLengths, chunkCounts, chunkLengths) < 0)
        {
            return -1;
        }
    }
    if (pqPutInt(1, 2, conn) < 0 || pqPutInt(resultFormat, 2, conn) < 0 || pqPutMsgEnd(conn) < 0)
    {
        return -1;
    }
    return 0;
}
// Starts a command that prepares stmtName from query; false (with the reason set) when it cannot.
bool startPrepare(pg_conn* conn, const char* stmtName, const char* query)
{
    if (!PQsendQueryStart(conn))
    {
        return false;
    }
    if (stmtName == NULL)
    {
        return refuse(conn, "statement name is a null pointer\n");
    }
    if (query == NULL)
    {
        return refuse(conn, "command string is a null pointer\n");
    }
    return true;
}
} // namespace

// Clears the old error text first, so a refusal here or in the caller's later checks leaves only
// its own message. Requiring an idle connection keeps the answers of two commands apart. With conn
// NULL there is nowhere to store a reason.
int PQsendQueryStart(pg_conn* conn)
{
    if (conn == NULL)
    {
        return 0;
    }
    resetPQExpBuffer(&conn->errorMessage);
    if (conn->status != CONN_PHASE_OK)
    {
        return refuse(conn, "no connection to the server\n");
    }
    if (conn->asyncStatus != ASYNC_STATUS_IDLE)
    {
        return refuse(conn, "another command is already in progress\n");
    }
    // Results handed out are the caller's; one the server left behind is freed.
    PQclear(conn->result);
    conn->result = NULL;
    conn->currentRow = NULL;
    return 1;
}

int PQsendQuery(pg_conn* conn, const char* query)
{
    if (!PQsendQueryStart(conn))
    {
        return 0;
    }
    if (query == NULL)
    {
        return refuse(conn, "command string is a null pointer\n");
    }
    if (pqPutMsgStart('Q', conn) < 0 || pqPuts(query, conn) < 0 || pqPutMsgEnd(conn) < 0)
    {
        return sendFailed(conn);
    }
    return finishSend(conn, 0);
}

int PQsendPrepare(pg_conn* conn, const char* stmtName, const char* query, int nParams, const uint64_t* paramTypes)
{
    if (!startPrepare(conn, stmtName, query))
    {
        return 0;
    }
    if (putParse(conn, stmtName, query, nParams, paramTypes) < 0 || putSync(conn) < 0)
    {
        return sendFailed(conn);
    }
    return finishSend(conn, 2);
}

int PQsendParse(pg_conn* conn, const char* query)
{
    if (!PQsendQueryStart(conn))
    {
        return 0;
    }
    if (query == NULL)
    {
        return refuse(conn, "command string is a null pointer\n");
    }
    if (pqPutMsgStart('P', conn) < 0 || pqPuts("", conn) < 0 || pqPuts(query, conn) < 0 || pqPutInt(0, 2, conn) < 0 ||
        pqPutMsgEnd(conn) < 0 || putSync(conn) < 0)
    {
        return sendFailed(conn);
    }
    return finishSend(conn, 0);
}

int PQsendQueryPreparedWithTypes(pg_conn* conn, const char* stmtName, int nParams, const uint64_t* paramTypes,
                                 const char* const* paramValues, const int* paramLengths, const int* chunkCounts,
                                 const int* const* chunkLengths, const int* paramFormats, int resultFormat)
{
    if (!PQsendQueryStart(conn))
    {
        return 0;
    }
    if (stmtName == NULL)
    {
        return refuse(conn, "statement name is a null pointer\n");
    }
    return PQsendQueryGuts(conn, stmtName, nParams, paramTypes, paramValues, paramLengths, chunkCounts, chunkLengths,
                           paramFormats, resultFormat);
}

// Makes no checks of its own: the caller must have passed PQsendQueryStart and hold a non-null
// stmtName, as PQsendQueryPreparedWithTypes ensures. Bind comes first because the portal it
// creates is what gets described and executed.
int PQsendQueryGuts(pg_conn* conn, const char* stmtName, int nParams, const uint64_t* paramTypes,
                    const char* const* paramValues, const int* paramLengths, const int* chunkCounts,
                    const int* const* chunkLengths, const int* paramFormats, int resultFormat)
{
    if (putBind(conn, stmtName, nParams, paramTypes, paramValues, paramLengths, chunkCounts, chunkLengths,
                paramFormats, resultFormat) < 0 ||
        putPortalExecution(conn) < 0)
    {
        return sendFailed(conn);
    }
    return finishSend(conn, 1);
}

int PQsendPrepareAndExecute(pg_conn* conn, const char* stmtName, const char* query)
{
    if (!startPrepare(conn, stmtName, query))
    {
        return 0;
    }
    if (conn->protocolVersion < 0x30000)
    {
        return refuse(conn, "function requires at least protocol version 3.0\n");
    }
    // One sync for all: after a failure the server skips the rest, so nothing runs.
    if (putParse(conn, stmtName, query, 0, NULL) < 0 || putDescribe(conn, 'S', stmtName) < 0 ||
        putBind(conn, stmtName, 0, NULL, NULL, NULL, NULL, NULL, NULL, 0) < 0 || putPortalExecution(conn) < 0)
    {
        return sendFailed(conn);
    }
    // Class 2 suits the answer to Parse, which arrives first; PQprepareAndExecute moves the class
    // on to 3 and then 1 as it reads the later answers.
    return finishSend(conn, 2);
}

int PQsendDescribe(pg_conn* conn, char kind, const char* name)
{
    if (!PQsendQueryStart(conn))
    {
        return 0;
    }
    if (conn->protocolVersion < 0x30000)
    {
        return refuse(conn, "function requires at least protocol version 3.0\n");
    }
    if (putDescribe(conn, kind, name != NULL ? name : "") < 0 || putSync(conn) < 0)
    {
        return sendFailed(conn);
    }
    return finishSend(conn, 3);
}

// The close is only queued: nobody waits for its answer, so it travels with the next message
// that is flushed (the next command, a copy message, the terminate) instead of waking the server
// on its own. Every later message goes through the same buffer, so the order stays as sent.
int PQsendClosePrepared(pg_conn* conn, const char* stmtName)
{
    // asyncStatus is neither checked nor changed, so a close can be queued while a command runs. A
    // return of 1 means only that it is in the buffer.
    if (conn == NULL || conn->status != CONN_PHASE_OK || stmtName == NULL)
    {
        return 0;
    }
    if (pqPutMsgStart('C', conn) < 0 || pqPutc('S', conn) < 0 || pqPuts(stmtName, conn) < 0 ||
        pqPutMsgEnd(conn) < 0)
    {
        return 0;
    }
    return 1;
}

// Returns 0 on success and -1 on failure, unlike the command senders, which return 1 and 0.
int PQsendErrorMsg(pg_conn* conn, const char* file, int line, const char* function, const char* message)
{
    if (conn == NULL || file == NULL || function == NULL || message == NULL)
    {
        return -1;
    }
    if (pqPutMsgStart('e', conn) < 0 || pqPuts(file, conn) < 0 || pqPutInt(line, 4, conn) < 0 ||
        pqPuts(function, conn) < 0 || pqPuts(message, conn) < 0)
    {
        return -1;
    }
    if (pqPutMsgEnd(conn) < 0 || pqFlush(conn) < 0)
    {
        pqHandleSendFailure(conn);
        return -1;
    }
    return 0;
}

int PQputCopyEnd(pg_conn* conn, const char* errormsg)
{
    if (conn == NULL)
    {
        return -1;
    }
    if (conn->asyncStatus != ASYNC_STATUS_COPY_IN)
    {
        printfPQExpBuffer(&conn->errorMessage, "no COPY in progress\n");
        return -1;
    }
    const bool built = errormsg != NULL
                           ? (pqPutMsgStart('f', conn) == 0 && pqPuts(errormsg, conn) == 0 && pqPutMsgEnd(conn) == 0)
                           : (pqPutMsgStart('c', conn) == 0 && pqPutMsgEnd(conn) == 0);
    // During COPY IN the server ignores a Sync, including the one sent along with Execute, so an
    // extended-protocol command needs a new one here. Class 0 is a simple query, which takes none.
    if (!built || (conn->queryClass != 0 && putSync(conn) < 0))
    {
        return -1;
    }
    // The copy data has ended but the final result is still to come; the busy state makes
    // PQgetResult wait for it.
    conn->asyncStatus = ASYNC_STATUS_BUSY;
    resetPQExpBuffer(&conn->errorMessage);
    if (pqFlush(conn) < 0)
    {
        pqHandleSendFailure(conn);
        return -1;
    }
    return 1;
}

void pqHandleSendFailure(pg_conn* conn)
{
    // The server may have said why before it went away.
    while (pqReadData(conn) > 0)
    {
    }
    parseInput(conn);
    // Reading or parsing may already have marked the connection bad, and then it is not abandoned
    // again.
    if (conn->status != CONN_PHASE_BAD)
    {
        pqAbandonConnection(conn);
    }
}
