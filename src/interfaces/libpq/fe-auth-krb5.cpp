#include "fe-auth.h"

#include "libpq-int.h"
#include "port.h"

#include <krb5.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/socket.h>
#include <sys/time.h>

namespace
{
// The Kerberos state of one login. A library context must not serve two
// threads at once, so each login has its own and takes no lock: one slow
// server holds up no other login.
struct Krb5Session
{
    krb5_context context = nullptr;
    krb5_ccache ccache = nullptr;
    krb5_principal client = nullptr;
    char* name = nullptr;
};

void reportKrb5(PQExpBuffer errorMessage, const Krb5Session& session, const char* format, krb5_error_code code)
{
    // The library explains a code also without a context.
    const char* text = krb5_get_error_message(session.context, code);
    printfPQExpBuffer(errorMessage, format, text ? text : "unknown Kerberos error");
    krb5_free_error_message(session.context, text);
}

void closeSession(Krb5Session& session)
{
    if (session.name)
        krb5_free_unparsed_name(session.context, session.name);
    if (session.client)
        krb5_free_principal(session.context, session.client);
    if (session.ccache)
        krb5_cc_close(session.context, session.ccache);
    if (session.context)
        krb5_free_context(session.context);
    session = Krb5Session();
}

// Opens the context, the default credentials cache and its client principal.
int pg_krb5_init(PQExpBuffer errorMessage, Krb5Session& session)
{
    krb5_error_code code = krb5_init_context(&session.context);
    if (code)
    {
        session.context = nullptr;
        reportKrb5(errorMessage, session, "pg_krb5_init: krb5_init_context: %s\n", code);
        return -1;
    }
    code = krb5_cc_default(session.context, &session.ccache);
    if (code)
    {
        session.ccache = nullptr;
        reportKrb5(errorMessage, session, "pg_krb5_init: krb5_cc_default: %s\n", code);
        return -1;
    }
    code = krb5_cc_get_principal(session.context, session.ccache, &session.client);
    if (code)
    {
        session.client = nullptr;
        if (code == KRB5_FCC_NOFILE)
            printfPQExpBuffer(errorMessage, "Kerberos authentication required, but no credentials cache was found. "
                                            "You may need to run kinit first.\n");
        else
            reportKrb5(errorMessage, session, "pg_krb5_init: krb5_cc_get_principal: %s\n", code);
        return -1;
    }
    code = krb5_unparse_name(session.context, session.client, &session.name);
    if (code)
    {
        session.name = nullptr;
        reportKrb5(errorMessage, session, "pg_krb5_init: krb5_unparse_name: %s\n", code);
        return -1;
    }
    pg_an_to_ln(session.name);
    return 0;
}

// What is left of the login's deadline as a socket timeout ({0, 0}: wait
// without end); false when nothing is left.
bool timeLeft(time_t deadline, timeval* left)
{
    *left = timeval{0, 0};
    if (deadline == -1)
        return true;
    const time_t now = time(nullptr);
    if (now >= deadline)
        return false;
    left->tv_sec = deadline - now;
    return true;
}

bool setSocketTimeouts(int socket, const timeval& limit)
{
    return setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0 &&
           setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0;
}

void reportTimeout(PQExpBuffer errorMessage, pg_conn* conn)
{
    printfPQExpBuffer(errorMessage, "timeout expired\n");
    conn->waitExpired = 1;
}

// The exchange itself, on a socket in blocking mode whose every wait ends
// at the login's deadline.
int exchange(PQExpBuffer errorMessage, pg_conn* conn, const Krb5Session& session, krb5_principal server)
{
    sigset_t savedMask;
    bool sigpipePending = false;
    if (pq_block_sigpipe(&savedMask, &sigpipePending) != 0)
    {
        printfPQExpBuffer(errorMessage, "pg_krb5_sendauth: could not set signal characteristics: %m\n");
        return -1;
    }
    krb5_auth_context authContext = nullptr;
    krb5_error* errorReply = nullptr;
    int socket = conn->socket;
    const krb5_error_code code =
        krb5_sendauth(session.context, &authContext, &socket, const_cast<char*>("kestova"), session.client, server,
                      AP_OPTS_MUTUAL_REQUIRED, nullptr, nullptr, session.ccache, &errorReply, nullptr, nullptr);
    const bool gotEpipe = code != 0 && errno == EPIPE;
    int result = 0;
    if (code != 0)
    {
        // The library passes the failed read's or write's errno on as its code.
        if (code == EAGAIN || code == EWOULDBLOCK)
            reportTimeout(errorMessage, conn);
        else if (code == KRB5_SENDAUTH_REJECTED && errorReply)
            printfPQExpBuffer(errorMessage, "Kerberos 5 authentication rejected: %.*s\n",
                              static_cast<int>(errorReply->text.length), errorReply->text.data);
        else
            printfPQExpBuffer(errorMessage, "Kerberos 5 authentication rejected; unknown response from server.\n");
        result = -1;
    }
    if (errorReply)
        krb5_free_error(session.context, errorReply);
    if (authContext)
        krb5_auth_con_free(session.context, authContext);
    pq_reset_sigpipe(&savedMask, sigpipePending, gotEpipe);
    return result;
}

// Runs the exchange on the socket switched to blocking mode, bounded by the
// login's deadline, and switches it back.
int exchangeWithinDeadline(PQExpBuffer errorMessage, pg_conn* conn, const Krb5Session& session,
                           krb5_principal server)
{
    timeval left;
    if (!timeLeft(conn->loginDeadline, &left))
    {
        reportTimeout(errorMessage, conn);
        return -1;
    }
    char errorText[256];
    int result = -1;
    if (!pg_set_block(conn->socket) || !setSocketTimeouts(conn->socket, left))
        printfPQExpBuffer(errorMessage, "could not set socket to blocking mode: %s\n",
                          pqStrerror(errno, errorText, sizeof errorText));
    else
        result = exchange(errorMessage, conn, session, server);

    if (!setSocketTimeouts(conn->socket, timeval{0, 0}) || !pg_set_noblock(conn->socket))
    {
        printfPQExpBuffer(errorMessage, "could not restore non-blocking mode on socket: %s\n",
                          pqStrerror(errno, errorText, sizeof errorText));
        result = -1;
    }
    return result;
}
} // namespace

void pg_an_to_ln(char* aname)
{
    char* cut = strchr(aname, '/');
    if (!cut)
        cut = strchr(aname, '@');
    if (cut)
        *cut = '\0';
}

int pg_krb5_sendauth(PQExpBuffer errorMessage, pg_conn* conn, const char* hostname)
{
    if (!hostname || !hostname[0])
    {
        printfPQExpBuffer(errorMessage, "pg_krb5_sendauth: hostname must be specified for Kerberos authentication\n");
        return -1;
    }
    Krb5Session session;
    krb5_principal server = nullptr;
    int result = -1;
    if (pg_krb5_init(errorMessage, session) == 0)
    {
        const krb5_error_code code =
            krb5_sname_to_principal(session.context, hostname, conn->krbsrvname, KRB5_NT_SRV_HST, &server);
        if (code)
            reportKrb5(errorMessage, session, "pg_krb5_sendauth: krb5_sname_to_principal: %s\n", code);
        else
            result = exchangeWithinDeadline(errorMessage, conn, session, server);
    }
    if (server)
        krb5_free_principal(session.context, server);
    closeSession(session);
    return result;
}
