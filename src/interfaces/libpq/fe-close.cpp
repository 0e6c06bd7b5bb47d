/*
 * Ends connections at several depths. pqAbandonConnection only marks the connection bad and closes
 * its socket, pqDropServerSocket also empties the buffers and the result but leaves the status
 * alone, and closePGconn says goodbye to the server and releases the GSS state too. PQfinish adds
 * freeing the record, after which the pointer is dead.
 */
#include "libpq-int.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
void releaseGssState(pg_conn* conn)
{
    OM_uint32 minor = 0;
    if (conn->gssContext != GSS_C_NO_CONTEXT)
        gss_delete_sec_context(&minor, &conn->gssContext, GSS_C_NO_BUFFER);
    if (conn->gssTargetName != GSS_C_NO_NAME)
        gss_release_name(&minor, &conn->gssTargetName);
    free(conn->gssInputToken.value);
    conn->gssInputToken.value = nullptr;
    conn->gssInputToken.length = 0;
    gss_release_buffer(&minor, &conn->gssOutputToken);
}

void closeSocket(pg_conn* conn)
{
    // The secure layer is shut before the descriptor under it. Setting the socket to -1 afterwards
    // keeps a repeated call from closing a reused descriptor.
    pqsecure_close(conn);
    if (conn->socket >= 0)
        close(conn->socket);
    conn->socket = -1;
}
} // namespace

void pqAbandonConnection(pg_conn* conn)
{
    conn->status = CONN_PHASE_BAD;
    closeSocket(conn);
}

void pqDropServerSocket(pg_conn* conn)
{
    closeSocket(conn);
    conn->inputStart = 0;
    conn->inputCursor = 0;
    conn->inputEnd = 0;
    conn->outputCount = 0;
    pqClearAsyncResult(conn);
}

void closePGconn(pg_conn* conn)
{
    if (conn->socket >= 0 && conn->status == CONN_PHASE_OK)
    {
        // Tell the server we are going; failures do not matter any more.
        if (pqPutMsgStart('X', conn) == 0 && pqPutMsgEnd(conn) == 0)
            pqFlush(conn);
    }
    conn->nonBlocking = 0;
    closeSocket(conn);
    conn->status = CONN_PHASE_BAD;
    conn->asyncStatus = ASYNC_STATUS_IDLE;
    pqClearAsyncResult(conn);
    releaseGssState(conn);
    conn->inputStart = 0;
    conn->inputCursor = 0;
    conn->inputEnd = 0;
    conn->outputCount = 0;
}

void PQfinish(pg_conn* conn)
{
    if (!conn)
        return;
    closePGconn(conn);
    freePGconn(conn);
}
