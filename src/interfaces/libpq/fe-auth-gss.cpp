/*
 * Runs the client side of a GSSAPI login. Startup imports the service name as the target and makes
 * the first continue call; each later call feeds the server's token from gssInputToken to the
 * library and sends what it produces. The context, target name and token buffers stay in the
 * connection between calls, so the caller must store the server's token there before continuing.
 * Both steps return 0 or -1.
 */
#include "fe-auth.h"

#include "libpq-int.h"

#include <gssapi/gssapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
// One status can carry several texts: the library returns one per call and keeps its place in
// messageContext, which is 0 after the last. The text is printed by length because it need not end
// in a NUL.
void appendStatusTexts(pg_conn* conn, const char* prefix, OM_uint32 status, int statusType)
{
    OM_uint32 messageContext = 0;
    do
    {
        OM_uint32 minor = 0;
        gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
        if (gss_display_status(&minor, status, statusType, GSS_C_NO_OID, &messageContext, &text) != GSS_S_COMPLETE)
            return;
        appendPQExpBuffer(&conn->errorMessage, "%s: %.*s\n", prefix, static_cast<int>(text.length),
                          static_cast<const char*>(text.value));
        gss_release_buffer(&minor, &text);
    } while (messageContext != 0);
}

void releaseTargetName(pg_conn* conn)
{
    OM_uint32 minor = 0;
    if (conn->gssTargetName != GSS_C_NO_NAME)
        gss_release_name(&minor, &conn->gssTargetName);
}

// Sends the token gss_init_sec_context produced, as a 'p' message.
int sendOutputToken(pg_conn* conn)
{
    // With SIGPIPE blocked, writing to a closed socket fails with EPIPE instead of ending the
    // process. The reset is told about EPIPE so that it can clear the signal this write raised.
    sigset_t savedMask;
    bool sigpipePending = false;
    if (pq_block_sigpipe(&savedMask, &sigpipePending) != 0)
    {
        printfPQExpBuffer(&conn->errorMessage, "pg_GSS_continue: could not set signal characteristics: %m\n");
        return -1;
    }
    const int result = pqPacketSend(conn, 'p', conn->gssOutputToken.value, conn->gssOutputToken.length);
    pq_reset_sigpipe(&savedMask, sigpipePending, result != 0 && errno == EPIPE);
    return result;
}
} // namespace

// Replaces earlier error text, then adds the general GSSAPI reason followed by the mechanism's
// own.
void pg_GSS_error(const char* mprefix, pg_conn* conn, OM_uint32 majStat, OM_uint32 minStat)
{
    resetPQExpBuffer(&conn->errorMessage);
    appendStatusTexts(conn, mprefix, majStat, GSS_C_GSS_CODE);
    appendStatusTexts(conn, mprefix, minStat, GSS_C_MECH_CODE);
}

int pg_GSS_continue(pg_conn* conn)
{
    // Must be read before the call, which stores a new context in the connection. The first round
    // has no server token to pass.
    const bool haveContext = conn->gssContext != GSS_C_NO_CONTEXT;
    OM_uint32 minor = 0;
    const OM_uint32 major = gss_init_sec_context(
        &minor, GSS_C_NO_CREDENTIAL, &conn->gssContext, conn->gssTargetName, GSS_C_NO_OID,
        GSS_C_MUTUAL_FLAG | GSS_C_DELEG_FLAG, 0, GSS_C_NO_CHANNEL_BINDINGS,
        haveContext ? &conn->gssInputToken : GSS_C_NO_BUFFER, nullptr, &conn->gssOutputToken, nullptr, nullptr);

    if (conn->gssContext != GSS_C_NO_CONTEXT)
    {
        // The token has been consumed; clearing pointer and length keeps it from being freed or
        // used again in the next round.
        free(conn->gssInputToken.value);
        conn->gssInputToken.value = nullptr;
        conn->gssInputToken.length = 0;
    }

    OM_uint32 ignored = 0;
    // Sent before the status is judged, since the library can produce a token for the peer along
    // with an error or with completion.
    if (conn->gssOutputToken.length != 0 && sendOutputToken(conn) != 0)
    {
        gss_release_buffer(&ignored, &conn->gssOutputToken);
        return -1;
    }
    gss_release_buffer(&ignored, &conn->gssOutputToken);

    if (major != GSS_S_COMPLETE && major != GSS_S_CONTINUE_NEEDED)
    {
        pg_GSS_error("GSSAPI continuation error", conn, major, minor);
        releaseTargetName(conn);
        gss_delete_sec_context(&ignored, &conn->gssContext, GSS_C_NO_BUFFER);
        return -1;
    }
    // While more rounds are needed the target name is kept, because the next call passes it again.
    // The return value is 0 in both cases.
    if (major == GSS_S_COMPLETE)
        releaseTargetName(conn);
    return 0;
}

int pg_GSS_startup(pg_conn* conn)
{
    if (conn->gssContext != GSS_C_NO_CONTEXT)
    {
        printfPQExpBuffer(&conn->errorMessage, "duplicate GSS authentication request\n");
        return -1;
    }
    PQExpBufferData target;
    initPQExpBuffer(&target);
    appendPQExpBuffer(&target, "%s@%s", conn->krbsrvname ? conn->krbsrvname : "",
                      conn->krbhostname ? conn->krbhostname : "");
    if (!target.data)
    {
        printfPQExpBuffer(&conn->errorMessage, "out of memory\n");
        return -1;
    }
    // The name borrows the buffer's memory, so the buffer is released only after the import.
    // Service svc on host db1 gives "svc@db1".
    gss_buffer_desc name = {strlen(target.data), target.data};
    OM_uint32 minor = 0;
    const OM_uint32 major = gss_import_name(&minor, &name, GSS_C_NT_HOSTBASED_SERVICE, &conn->gssTargetName);
    termPQExpBuffer(&target);
    if (major != GSS_S_COMPLETE)
    {
        pg_GSS_error("GSSAPI name import error", conn, major, minor);
        return -1;
    }
    conn->gssContext = GSS_C_NO_CONTEXT;
    return pg_GSS_continue(conn);
}
