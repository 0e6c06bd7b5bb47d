#include "fe-auth.h"

#include "libpq-int.h"
#include "port.h"

#include <krb5.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
// Kerberos state of the process, made once and kept; guarded by the library's lock.
struct Krb5State
{
    bool initialised = false;
    krb5_context context = nullptr;
    krb5_ccache ccache = nullptr;
    krb5_principal client = nullptr;
    char* name = nullptr;
};

Krb5State krb5State;

void reportKrb5(PQExpBuffer errorMessage, const char* format, krb5_error_code code)
{
    // The library explains a code also without a context.
    const char* text = krb5_get_error_message(krb5State.context, code);
    printfPQExpBuffer(errorMessage, format, text ? text : "unknown Kerberos error");
    krb5_free_error_message(krb5State.context, text);
}

void closeKrb5State()
{
    if (krb5State.client)
        krb5_free_principal(krb5State.context, krb5State.client);
    if (krb5State.ccache)
        krb5_cc_close(krb5State.context, krb5State.ccache);
    if (krb5State.context)
        krb5_free_context(krb5State.context);
    krb5State = Krb5State();
}

// The exchange itself, on a socket already in blocking mode.
int exchange(PQExpBuffer errorMessage, pg_conn* conn, krb5_principal server)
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
        krb5_sendauth(krb5State.context, &authContext, &socket, const_cast<char*>("kestova"), krb5State.client,
                      server, AP_OPTS_MUTUAL_REQUIRED, nullptr, nullptr, krb5State.ccache, &errorReply, nullptr,
                      nullptr);
    const bool gotEpipe = code != 0 && errno == EPIPE;
    int result = 0;
    if (code != 0)
    {
        if (code == KRB5_SENDAUTH_REJECTED && errorReply)
            printfPQExpBuffer(errorMessage, "Kerberos 5 authentication rejected: %.*s\n",
                              static_cast<int>(errorReply->text.length), errorReply->text.data);
        else
            printfPQExpBuffer(errorMessage, "Kerberos 5 authentication rejected; unknown response from server.\n");
        result = -1;
    }
    if (errorReply)
        krb5_free_error(krb5State.context, errorReply);
    if (authContext)
        krb5_auth_con_free(krb5State.context, authContext);
    pq_reset_sigpipe(&savedMask, sigpipePending, gotEpipe);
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

int pg_krb5_init(PQExpBuffer errorMessage)
{
    if (krb5State.initialised)
        return 0;
    krb5_error_code code = krb5_init_context(&krb5State.context);
    if (code)
    {
        krb5State.context = nullptr;
        reportKrb5(errorMessage, "pg_krb5_init: krb5_init_context: %s\n", code);
        return -1;
    }
    code = krb5_cc_default(krb5State.context, &krb5State.ccache);
    if (code)
    {
        krb5State.ccache = nullptr;
        reportKrb5(errorMessage, "pg_krb5_init: krb5_cc_default: %s\n", code);
        closeKrb5State();
        return -1;
    }
    code = krb5_cc_get_principal(krb5State.context, krb5State.ccache, &krb5State.client);
    if (code)
    {
        krb5State.client = nullptr;
        if (code == KRB5_FCC_NOFILE)
            printfPQExpBuffer(errorMessage, "Kerberos authentication required, but no credentials cache was found. "
                                            "You may need to run kinit first.\n");
        else
            reportKrb5(errorMessage, "pg_krb5_init: krb5_cc_get_principal: %s\n", code);
        closeKrb5State();
        return -1;
    }
    code = krb5_unparse_name(krb5State.context, krb5State.client, &krb5State.name);
    if (code)
    {
        krb5State.name = nullptr;
        reportKrb5(errorMessage, "pg_krb5_init: krb5_unparse_name: %s\n", code);
        closeKrb5State();
        return -1;
    }
    pg_an_to_ln(krb5State.name);
    krb5State.initialised = true;
    return 0;
}

int pg_krb5_sendauth(PQExpBuffer errorMessage, pg_conn* conn, const char* hostname)
{
    if (!hostname || !hostname[0])
    {
        printfPQExpBuffer(errorMessage, "pg_krb5_sendauth: hostname must be specified for Kerberos authentication\n");
        return -1;
    }
    if (pg_krb5_init(errorMessage) != 0)
        return -1;

    krb5_principal server = nullptr;
    const krb5_error_code code =
        krb5_sname_to_principal(krb5State.context, hostname, conn->krbsrvname, KRB5_NT_SRV_HST, &server);
    if (code)
    {
        reportKrb5(errorMessage, "pg_krb5_sendauth: krb5_sname_to_principal: %s\n", code);
        return -1;
    }

    char errorText[256];
    int result = -1;
    if (!pg_set_block(conn->socket))
        printfPQExpBuffer(errorMessage, "could not set socket to blocking mode: %s\n",
                          pqStrerror(errno, errorText, sizeof errorText));
    else
        result = exchange(errorMessage, conn, server);

    krb5_free_principal(krb5State.context, server);
    if (!pg_set_noblock(conn->socket))
    {
        printfPQExpBuffer(errorMessage, "could not restore non-blocking mode on socket: %s\n",
                          pqStrerror(errno, errorText, sizeof errorText));
        result = -1;
    }
    return result;
}
