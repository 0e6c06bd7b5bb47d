// The connection's current result: installing, replacing, handing out, and
// taking back a partial result for its next part.

#include "libpq-int.h"

namespace
{
void appendToChain(pg_result* head, pg_result* tail)
{
    while (head->next != NULL)
    {
        head = head->next;
    }
    head->next = tail;
}

void forgetOutstandingPart(pg_conn* conn)
{
    if (conn->outstandingPart != NULL)
    {
        conn->outstandingPart->outstandingOn = NULL;
        conn->outstandingPart = NULL;
    }
}
} // namespace

void pqAssignConnResult(pg_conn* conn, pg_result* res)
{
    pg_result* current = conn->result;
    if (res == current)
    {
        return;
    }
    if (current != NULL && res != NULL)
    {
        if (res->kind == RESULT_KIND_DESCRIPTION)
        {
            appendToChain(current, res);
            return;
        }
        if (current->kind == RESULT_KIND_DESCRIPTION)
        {
            // Descriptions that came first end up behind the ordinary result.
            appendToChain(res, current);
        }
        else
        {
            // The connection owns its current result: one that a newer result replaces is freed.
            PQclear(current);
            conn->currentRow = NULL;
        }
    }
    conn->result = res;
}

void pqClearAsyncResult(pg_conn* conn)
{
    PQclear(conn->result);
    conn->result = NULL;
    conn->currentRow = NULL;
    // The connection is being reset or closed: a part the caller still holds
    // must not point back at it.
    forgetOutstandingPart(conn);
}

void pqSaveErrorResult(pg_conn* conn)
{
    pg_result* res = conn->result;
    if (res != NULL && res->kind != RESULT_KIND_DESCRIPTION && res->resultStatus == PGRES_FATAL_ERROR &&
        res->errorText != NULL)
    {
        pqCatenateResultError(res, conn->errorMessage.data);
        return;
    }
    PQclear(res);
    conn->currentRow = NULL;
    conn->result = PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR);
}

pg_result* pqPrepareAsyncResult(pg_conn* conn)
{
    pg_result* res = conn->result;
    conn->result = NULL;
    conn->currentRow = NULL;
    if (res == NULL)
    {
        return PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR);
    }
    resetPQExpBuffer(&conn->errorMessage);
    if (res->errorText != NULL)
    {
        appendPQExpBufferStr(&conn->errorMessage, res->errorText);
    }
    if (res->resultStatus == PGRES_PARTIAL_RESULT)
    {
        // Remember who waits for it, so that freeing it instead of lending it
        // back lets the connection drop the rest of its rows.
        forgetOutstandingPart(conn);
        conn->outstandingPart = res;
        res->outstandingOn = conn;
    }
    return res;
}

bool pqLendBackPartialResult(pg_conn* conn, pg_result* partial)
{
    // No more rows can come, and the caller would get nothing back to own in
    // its place: the part stays the caller's.
    if (conn->status == CONN_PHASE_BAD)
    {
        printfPQExpBuffer(&conn->errorMessage, "no connection to the server\n");
        return false;
    }
    if (partial != conn->outstandingPart || partial->resultStatus != PGRES_PARTIAL_RESULT ||
        conn->asyncStatus != ASYNC_STATUS_BUSY)
    {
        printfPQExpBuffer(&conn->errorMessage, "result to continue is not a partial result of this connection\n");
        return false;
    }
    forgetOutstandingPart(conn);
    conn->result = partial;
    conn->currentRow = NULL;
    return true;
}
