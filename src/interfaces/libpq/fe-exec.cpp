// Waiting for results and the blocking execution calls built on them.

#include "libpq-int.h"

namespace
{
const char* const kMultipleCommands =
    "Multiple commands cannot be active on the same connection. Consider increasing ResultBufferSize or fetching "
    "all results before initiating another command.";

// Tells PQexecFinish which results end its loop. In a COPY state PQgetResult hands out another
// COPY result on each call, so the loop would not end by itself; after a partial result it is up
// to the caller to ask for more rows. On a bad connection every result ends the loop.
bool returnsAtOnce(const pg_conn* conn, const pg_result* res)
{
    switch (res->resultStatus)
    {
    case PGRES_COPY_IN:
    case PGRES_COPY_OUT:
    case PGRES_PARTIAL_RESULT:
    case PGRES_FINAL_RESULT:
    case PGRES_COPY_MESSAGE:
        return true;
    default:
        return conn->status == CONN_PHASE_BAD;
    }
}

// Waits until the output is sent and more input arrived; false on failure.
bool waitAndRead(pg_conn* conn)
{
    int flushResult;
    // The request goes out in full before the wait for input; otherwise the server could be
    // waiting for the rest of it while the client waits for the answer.
    while ((flushResult = pqFlush(conn)) > 0)
    {
        if (pqWait(0, 1, conn))
        {
            return false;
        }
    }
    return flushResult == 0 && pqWait(1, 0, conn) == 0 && pqReadData(conn) >= 0;
}

// A result with the expected status passes to the caller, and the connection's pointer is cleared
// so that PQsendQueryStart does not free it later. When the same state is asked for again, the
// stored result is gone and an empty one with that status is made.
pg_result* detachOrMake(pg_conn* conn, ExecStatusType status)
{
    pg_result* res = conn->result;
    if (res != NULL && res->resultStatus == status)
    {
        conn->result = NULL;
        conn->currentRow = NULL;
        return res;
    }
    return PQmakeEmptyPGresult(conn, status);
}

// With a partial result the command already runs: take the part back and
// read on into it. Without, start the command with send().
template <typename Send>
bool startOrContinue(pg_conn* conn, pg_result* partial, uint64_t rowLimit, Send send)
{
    // send is not called here, so a query or parameters passed along with a partial result are
    // ignored.
    if (partial != NULL)
    {
        if (!pqLendBackPartialResult(conn, partial))
        {
            return false;
        }
    }
    else if (!PQexecStart(conn) || !send())
    {
        return false;
    }
    conn->rowLimit = rowLimit;
    return true;
}

// A prepare or describe that failed: the server skipped the rest up to the sync, so only its
// answer to the sync is left to read.
pg_result* finishRefused(pg_conn* conn, pg_result* failed)
{
    pg_result* res;
    while ((res = PQgetResult(conn)) != NULL)
    {
        PQclear(res);
    }
    return failed;
}
} // namespace

void parseInput(pg_conn* conn) { pqParseInput3(conn); }

// Only fills the buffer; parsing is left to PQisBusy or PQgetResult. The return value is also 1
// when nothing had arrived.
int PQconsumeInput(pg_conn* conn)
{
    if (conn == NULL)
    {
        return 0;
    }
    return pqReadData(conn) < 0 ? 0 : 1;
}

// Works on input already buffered and does not read the socket, so a caller that polls without
// blocking has to call PQconsumeInput in between.
int PQisBusy(pg_conn* conn)
{
    if (conn == NULL)
    {
        return 0;
    }
    parseInput(conn);
    return conn->asyncStatus == ASYNC_STATUS_BUSY ? 1 : 0;
}

pg_result* PQgetResult(pg_conn* conn)
{
    if (conn == NULL)
    {
        return NULL;
    }
    parseInput(conn);
    while (conn->asyncStatus == ASYNC_STATUS_BUSY)
    {
        if (!waitAndRead(conn))
        {
            // The failure is packed into a result and the state set to idle, so the next call
            // returns NULL and loops that read to the end can stop.
            pqSaveErrorResult(conn);
            conn->asyncStatus = ASYNC_STATUS_IDLE;
            return pqPrepareAsyncResult(conn);
        }
        parseInput(conn);
    }
    switch (conn->asyncStatus)
    {
    case ASYNC_STATUS_IDLE:
        return NULL;
    case ASYNC_STATUS_READY:
    {
        pg_result* res = pqPrepareAsyncResult(conn);
        // A command can have several results, so the state goes back to busy and the next call
        // reads on. NULL comes only once the state is idle.
        conn->asyncStatus = ASYNC_STATUS_BUSY;
        return res;
    }
    case ASYNC_STATUS_LOAD_MESSAGE:
        return detachOrMake(conn, PGRES_COPY_MESSAGE);
    case ASYNC_STATUS_COPY_IN:
        return detachOrMake(conn, PGRES_COPY_IN);
    case ASYNC_STATUS_COPY_OUT:
        return detachOrMake(conn, PGRES_COPY_OUT);
    default:
        printfPQExpBuffer(&conn->errorMessage, "unexpected asyncStatus: %d\n", conn->asyncStatus);
        return PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR);
    }
}

pg_result* PQgetCurrentResult(pg_conn* conn) { return conn != NULL ? conn->result : NULL; }

pg_result* PQgetNextResult(pg_conn* conn, pg_result* previous)
{
    if (conn == NULL || conn->status == CONN_PHASE_BAD)
    {
        return NULL;
    }
    if (previous != NULL)
    {
        const ExecStatusType status = previous->resultStatus;
        if (status == PGRES_COPY_OUT)
        {
            // Leaving the COPY OUT state makes PQgetResult read on past the copy; with the state
            // unchanged it would return another COPY OUT result.
            conn->asyncStatus = ASYNC_STATUS_BUSY;
        }
        else if ((status == PGRES_COPY_IN || status == PGRES_COPY_MESSAGE) &&
                 PQputCopyEnd(conn, "COPY terminated by new PQexec") < 0)
        {
            return NULL;
        }
    }
    return PQgetResult(conn);
}

// Reads the previous command to its end and drops its results, ending an open COPY on the way,
// because PQsendQueryStart accepts only an idle connection. False means that no new command may be
// sent.
bool PQexecStart(pg_conn* conn)
{
    if (conn == NULL)
    {
        return false;
    }
    if (conn->rowsPending)
    {
        // Draining would take away the rows behind the part the caller still holds, so a
        // buffer-limited client is refused. Other client types go on to the loop below.
        if (conn->outstandingPart != NULL && conn->clientType == CLIENT_TYPE_BUFFER_LIMITED)
        {
            printfPQExpBuffer(&conn->errorMessage, "%s", kMultipleCommands);
            return false;
        }
        if (conn->outstandingPart == NULL)
        {
            // The caller freed the part it held: the rest of its rows is
            // read and dropped so that the new command can run.
            conn->discardRows = 1;
            conn->rowsPending = 0;
        }
    }
    bool ok = true;
    pg_result* res;
    while (ok && (res = PQgetResult(conn)) != NULL)
    {
        const ExecStatusType status = res->resultStatus;
        PQclear(res);
        if (status == PGRES_COPY_OUT)
        {
            conn->asyncStatus = ASYNC_STATUS_BUSY;
        }
        else if ((status == PGRES_COPY_IN || status == PGRES_COPY_MESSAGE) &&
                 PQputCopyEnd(conn, "COPY terminated by new PQexec") < 0)
        {
            ok = false;
        }
        if (conn->status == CONN_PHASE_BAD)
        {
            ok = false;
        }
    }
    // Reset on failure too, so that the rows of a later command are not dropped.
    conn->discardRows = 0;
    return ok;
}

// Returns the last result and frees the earlier ones: for "SELECT 1; SELECT 2" the first result is
// cleared when the second arrives, and the second is returned. An error is kept over later
// ordinary results, but a result for which returnsAtOnce holds replaces it, unless both are
// errors, which are merged.
pg_result* PQexecFinish(pg_conn* conn)
{
    pg_result* last = NULL;
    pg_result* res;
    while ((res = PQgetResult(conn)) != NULL)
    {
        if (last != NULL)
        {
            if (last->resultStatus == PGRES_FATAL_ERROR && res->resultStatus == PGRES_FATAL_ERROR)
            {
                // One error result that holds both texts.
                pqCatenateResultError(last, PQresultErrorMessage(res));
                PQclear(res);
                res = last;
                printfPQExpBuffer(&conn->errorMessage, "%s", PQresultErrorMessage(last));
            }
            else if (last->resultStatus == PGRES_FATAL_ERROR && !returnsAtOnce(conn, res))
            {
                // What the server sends after an error the client found in the
                // command's data must not turn the command into a success.
                PQclear(res);
                res = last;
            }
            else
            {
                PQclear(last);
            }
        }
        if (returnsAtOnce(conn, res))
        {
            return res;
        }
        last = res;
    }
    return last;
}

// With no previous result given, this returns the command's first result and leaves the others for
// PQgetNextResult, where PQexecFinish would read on to the last.
pg_result* PQexecFinishFirst(pg_conn* conn) { return PQgetNextResult(conn, NULL); }

pg_result* PQexec(pg_conn* conn, const char* query)
{
    if (!PQexecStart(conn) || !PQsendQuery(conn, query))
    {
        return NULL;
    }
    // PQexecLarge and PQexecLargeFirst leave their limit on the connection, so it is lifted here
    // before the first result is read.
    conn->rowLimit = UINT64_MAX;
    return PQexecFinish(conn);
}

pg_result* PQexecLarge(pg_conn* conn, const char* query, pg_result* partial, uint64_t rowLimit)
{
    // conn is tested here because the branch for a partial result in startOrContinue does not test
    // it.
    if (conn == NULL || !startOrContinue(conn, partial, rowLimit, [&] { return PQsendQuery(conn, query) != 0; }))
    {
        return NULL;
    }
    return PQexecFinish(conn);
}

pg_result* PQexecLargeFirst(pg_conn* conn, const char* query, pg_result* partial, uint64_t rowLimit)
{
    if (conn == NULL || !startOrContinue(conn, partial, rowLimit, [&] { return PQsendQuery(conn, query) != 0; }))
    {
        return NULL;
    }
    return PQexecFinishFirst(conn);
}

pg_result* PQexecPreparedLargeWithTypesFirst(pg_conn* conn, const char* stmtName, int nParams,
                                             const uint64_t* paramTypes, const char* const* paramValues,
                                             const int* paramLengths, const int* chunkCounts,
                                             const int* const* chunkLengths, const int* paramFormats,
                                             int resultFormat, pg_result* partial, uint64_t rowLimit)
{
    // Capturing by reference holds because the lambda runs inside startOrContinue, before this
    // function returns, and only when there is no partial result.
    auto send = [&] {
        return PQsendQueryPreparedWithTypes(conn, stmtName, nParams, paramTypes, paramValues, paramLengths,
                                            chunkCounts, chunkLengths, paramFormats, resultFormat) != 0;
    };
    if (conn == NULL || !startOrContinue(conn, partial, rowLimit, send))
    {
        return NULL;
    }
    return PQexecFinishFirst(conn);
}

pg_result* PQprepare(pg_conn* conn, const char* stmtName, const char* query, int nParams,
                     const uint64_t* paramTypes)
{
    if (!PQexecStart(conn) || !PQsendPrepare(conn, stmtName, query, nParams, paramTypes))
    {
        return NULL;
    }
    return PQexecFinish(conn);
}

pg_result* PQparse(pg_conn* conn, const char* query)
{
    if (!PQexecStart(conn) || !PQsendParse(conn, query))
    {
        return NULL;
    }
    return PQexecFinish(conn);
}

// A NULL stmtName describes the unnamed statement, as PQsendDescribe turns it into an empty name.
pg_result* PQdescribePrepared(pg_conn* conn, const char* stmtName)
{
    if (!PQexecStart(conn) || !PQsendDescribe(conn, 'S', stmtName))
    {
        return NULL;
    }
    return PQexecFinish(conn);
}

pg_result* PQprepareAndExecute(pg_conn* conn, const char* stmtName, const char* query, uint64_t rowLimit)
{
    if (!PQexecStart(conn) || !PQsendPrepareAndExecute(conn, stmtName, query))
    {
        return NULL;
    }
    // Set before the first result is read, since rows may arrive in the same input as the answer
    // to Parse.
    conn->rowLimit = rowLimit;
    pg_result* prepared = PQgetResult(conn);
    if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
    {
        return finishRefused(conn, prepared);
    }
    PQclear(prepared);
    // The answers to the statement's Describe, read as PQdescribePrepared reads them.
    conn->queryClass = 3;
    pg_result* description = PQgetResult(conn);
    if (PQresultStatus(description) != PGRES_COMMAND_OK)
    {
        return finishRefused(conn, description);
    }
    // The results of the execution are still to come: the caller gets the description now and
    // reads the rows with PQgetResult or PQgetNextResult, under the same class that
    // PQsendQueryGuts sets.
    conn->queryClass = 1;
    return description;
}
