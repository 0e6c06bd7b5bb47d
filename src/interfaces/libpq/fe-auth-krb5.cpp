#include "fe-auth.h"

#include "libpq-int.h"
#include "port.h"

#include <krb5.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The sendauth exchange is framed here rather than by libkrb5, whose reads
// each wait the socket's whole timeout again and take whatever length the
// server announces: every wait here ends at the login's deadline, and a reply
// longer than any ticket answer is refused before it is read.
const char kSendauthVersion[] = "KRB5_SENDAUTH_V1.0";
const char kApplicationVersion[] = "kestova";
const uint32_t kMaxReplyLength = 64 * 1024;
const char kUnknownResponse[] = "Kerberos 5 authentication rejected; unknown response from server.\n";

// Sends all the bytes through the connection's transport.
bool sendWithinDeadline(pg_conn* conn, const char* bytes, size_t length)
{
    while (length > 0)
    {
        const ssize_t sent = pqsecure_write(conn, bytes, length);
        if (sent > 0)
        {
            bytes += sent;
            length -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        {
            pqSetSendFailure(conn, errno);
            return false;
        }
        if (pqWaitTimed(0, 1, conn, conn->loginDeadline) != 0)
            return false;
    }
    return true;
}

// Takes length bytes of the server's input, what is already buffered first.
bool receiveWithinDeadline(pg_conn* conn, char* out, size_t length)
{
    while (length > 0)
    {
        const size_t buffered = static_cast<size_t>(conn->inputEnd - conn->inputCursor);
        if (buffered > 0)
        {
            const size_t taken = buffered < length ? buffered : length;
            memcpy(out, conn->inputBuffer + conn->inputCursor, taken);
            conn->inputCursor += static_cast<int>(taken);
            conn->inputStart = conn->inputCursor;
            out += taken;
            length -= taken;
            continue;
        }
        const int n = pqReadData(conn);
        if (n < 0 || (n == 0 && pqWaitTimed(1, 0, conn, conn->loginDeadline) != 0))
            return false;
    }
    return true;
}

// One sendauth message: a big-endian 32-bit length, then the bytes.
bool writeMessage(pg_conn* conn, const char* bytes, uint32_t length)
{
    const uint32_t word = htonl(length);
    return sendWithinDeadline(conn, reinterpret_cast<const char*>(&word), sizeof word) &&
           sendWithinDeadline(conn, bytes, length);
}

// Reads one sendauth message into reply (empty for a message of length 0).
bool readMessage(pg_conn* conn, std::string& reply)
{
    uint32_t word = 0;
    if (!receiveWithinDeadline(conn, reinterpret_cast<char*>(&word), sizeof word))
        return false;
    const uint32_t length = ntohl(word);
    if (length > kMaxReplyLength)
    {
        printfPQExpBuffer(&conn->errorMessage,
                          "Kerberos 5 authentication rejected; reply from server too long (%u bytes)\n", length);
        return false;
    }
    reply.assign(length, '\0');
    return receiveWithinDeadline(conn, &reply[0], length);
}

krb5_data asData(std::string& bytes)
{
    krb5_data data{};
    data.length = static_cast<unsigned int>(bytes.size());
    data.data = &bytes[0];
    return data;
}

// The versions, and the server's one-byte verdict on them (0: accepted).
bool agreeOnVersions(pg_conn* conn)
{
    char verdict = 1;
    if (!writeMessage(conn, kSendauthVersion, sizeof kSendauthVersion) ||
        !writeMessage(conn, kApplicationVersion, sizeof kApplicationVersion) ||
        !receiveWithinDeadline(conn, &verdict, 1))
        return false;
    if (verdict != 0)
        printfPQExpBuffer(&conn->errorMessage, "%s", kUnknownResponse);
    return verdict == 0;
}

// The ticket for the server as an authentication request with mutual authentication asked for.
bool makeRequest(pg_conn* conn, const Krb5Session& session, krb5_principal server, krb5_auth_context* authContext,
                 krb5_data* request)
{
    krb5_creds wanted{};
    wanted.client = session.client;
    wanted.server = server;
    krb5_creds* credentials = nullptr;
    const bool made = krb5_get_credentials(session.context, 0, session.ccache, &wanted, &credentials) == 0 &&
                      krb5_mk_req_extended(session.context, authContext, AP_OPTS_MUTUAL_REQUIRED, nullptr,
                                           credentials, request) == 0;
    if (credentials)
        krb5_free_creds(session.context, credentials);
    if (!made)
        printfPQExpBuffer(&conn->errorMessage, "%s", kUnknownResponse);
    return made;
}

// The server's answer to the request: an empty message, then its own proof.
bool checkAnswer(pg_conn* conn, const Krb5Session& session, krb5_auth_context authContext)
{
    std::string reply;
    if (!readMessage(conn, reply))
        return false;
    if (!reply.empty())
    {
        krb5_error* refusal = nullptr;
        const krb5_data data = asData(reply);
        if (krb5_rd_error(session.context, &data, &refusal) == 0)
            printfPQExpBuffer(&conn->errorMessage, "Kerberos 5 authentication rejected: %.*s\n",
                              static_cast<int>(refusal->text.length), refusal->text.data);
        else
            printfPQExpBuffer(&conn->errorMessage, "%s", kUnknownResponse);
        if (refusal)
            krb5_free_error(session.context, refusal);
        return false;
    }
    if (!readMessage(conn, reply))
        return false;
    const krb5_data data = asData(reply);
    krb5_ap_rep_enc_part* proof = nullptr;
    const bool proven = krb5_rd_rep(session.context, authContext, &data, &proof) == 0;
    if (proof)
        krb5_free_ap_rep_enc_part(session.context, proof);
    if (!proven)
        printfPQExpBuffer(&conn->errorMessage, "%s", kUnknownResponse);
    return proven;
}

// The exchange on the connection as it is (non-blocking, through TLS when
// there is a session), each wait bounded by the login's deadline.
int exchange(pg_conn* conn, const Krb5Session& session, krb5_principal server)
{
    krb5_auth_context authContext = nullptr;
    krb5_data request{};
    bool done = agreeOnVersions(conn) && makeRequest(conn, session, server, &authContext, &request);
    if (done)
        done = writeMessage(conn, request.data, request.length) && checkAnswer(conn, session, authContext);
    krb5_free_data_contents(session.context, &request);
    if (authContext)
        krb5_auth_con_free(session.context, authContext);
    return done ? 0 : -1;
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
            result = exchange(conn, session, server);
    }
    if (server)
        krb5_free_principal(session.context, server);
    closeSession(session);
    return result;
}
