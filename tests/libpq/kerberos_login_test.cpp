/*
 * Runs real client logins against a small server thread in the same process and checks both ends
 * of the exchange. A test hands a scenario function to KerberosServer, points a connection at its
 * port with connectToLocalhost and calls PQloginConn; the scenario meanwhile speaks the server's
 * half on the accepted socket and returns a string saying how far it got. The test then compares
 * the client's error text and, through outcome(), that string. The two threads share only the
 * socket and the stored outcome, which is read after the thread is joined. The fixture skips its
 * tests unless the KDC's environment variables are set.
 */
#include "ConnectHarness.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <gssapi/gssapi.h>
#include <krb5.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace connecttest;

// Kerberos 5 and GSS-API logins against the throwaway KDC of scripts/kdc-up
// (service kestova/localhost, client alice with a ticket already in the cache).
// The server side is played here with the MIT libraries' own accept calls.
namespace
{
// Bounds the wait for a connection and each single recv on the server side, so a client that never
// comes or falls silent cannot hang the thread.
const int kTimeoutMs = 10000;

// Serves exactly one connection per object. The thread holds a pointer to the object and writes
// m_outcome, so the object must stay in place until the thread is joined.
class KerberosServer
{
public:
    // Runs `scenario` on the first accepted connection, after reading the startup packet.
    template <typename Scenario>
    explicit KerberosServer(Scenario scenario)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port is left at 0, so the kernel picks a free one at bind; getsockname below reads
        // back which.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Listening starts before the constructor returns, so a client may connect as soon as it
        // has port(); the backlog holds it until the thread accepts.
        listen(m_listener, 1);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, once the listener and the port are set. The scenario is captured by copy
        // because the thread outlives the constructor's argument.
        m_thread = std::thread([this, scenario] {
            pollfd p{m_listener, POLLIN, 0};
            if (poll(&p, 1, kTimeoutMs) <= 0)
                return;
            const int client = accept(m_listener, nullptr, nullptr);
            timeval limit{kTimeoutMs / 1000, 0};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            if (skipStartupPacket(client))
                m_outcome = scenario(client);
            close(client);
        });
    }

    ~KerberosServer()
    {
        // The thread still uses the listener, so it is joined before the descriptor is closed.
        // After outcome() it is no longer joinable and the join is skipped.
        if (m_thread.joinable())
            m_thread.join();
        close(m_listener);
    }

    int port() const { return m_port; }
    // What the scenario reported; read after the client is done.
    std::string outcome()
    {
        // Joining makes the thread's write to m_outcome visible here; the check lets outcome() be
        // called more than once.
        if (m_thread.joinable())
            m_thread.join();
        return m_outcome;
    }

    // A stream may deliver fewer bytes than asked for, so this loops until count is used up. End
    // of stream, an error and the receive timeout all give false; a count of 0 succeeds without
    // reading, which is what an empty body needs.
    static bool readExactly(int fd, void* out, size_t count)
    {
        char* p = static_cast<char*>(out);
        while (count > 0)
        {
            const ssize_t n = recv(fd, p, count, 0);
            if (n <= 0)
                return false;
            p += n;
            count -= static_cast<size_t>(n);
        }
        return true;
    }

    static bool sendAll(int fd, const Bytes& bytes)
    {
        // MSG_NOSIGNAL turns a write to a client that has hung up into a failed send instead of a
        // SIGPIPE that would end the test process.
        return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // Reads one typed message; returns its body, or "<none>" when it did not come.
    static Bytes readMessage(int fd, char expectedType)
    {
        unsigned char header[5];
        if (!readExactly(fd, header, 5) || header[0] != static_cast<unsigned char>(expectedType))
            return "<none>";
        // The big-endian length counts its own four bytes but not the type byte: 00 00 00 0C means
        // 12, so 8 bytes of body follow.
        const uint32_t length = (uint32_t(header[1]) << 24) | (uint32_t(header[2]) << 16) |
                                (uint32_t(header[3]) << 8) | uint32_t(header[4]);
        Bytes body(length - 4, '\0');
        return readExactly(fd, body.data(), body.size()) ? body : "<none>";
    }

private:
    // The startup packet has no type byte, so its length word comes first; it too counts itself.
    // The contents are read only to bring the stream to the client's next message.
    static bool skipStartupPacket(int fd)
    {
        unsigned char length[4];
        if (!readExactly(fd, length, 4))
            return false;
        Bytes rest(((uint32_t(length[0]) << 24) | (uint32_t(length[1]) << 16) | (uint32_t(length[2]) << 8) |
                    uint32_t(length[3])) -
                       4,
                   '\0');
        return readExactly(fd, rest.data(), rest.size());
    }

    int m_listener = -1;
    int m_port = 0;
    // Stays as it is when no client connects or the startup packet does not arrive whole.
    std::string m_outcome = "scenario did not run";
    std::thread m_thread;
};

// Prepares a connection but leaves the login to the caller, who may still change settings. The
// host name stays "localhost" for Kerberos while hostaddr fixes the address to the IPv4 loopback
// the server listens on. The old strings are released with free, so their replacements come from
// strdup.
ConnPtr connectToLocalhost(int port)
{
    const std::string portText = std::to_string(port);
    ConnPtr conn(PQcreateConn("localhost", portText.c_str(), nullptr, nullptr, "db", "alice", "", "disable"));
    free(conn->hostaddr);
    conn->hostaddr = strdup("127.0.0.1");
    free(conn->connect_timeout);
    conn->connect_timeout = strdup("10");
    // Service and host together must name the principal kestova/localhost, the one the server side
    // accepts for.
    PQsetKerberosServiceName(conn.get(), "kestova");
    PQsetKerberosHostName(conn.get(), "localhost");
    return conn;
}

std::string displayName(gss_name_t name)
{
    OM_uint32 minor = 0;
    gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
    if (gss_display_name(&minor, name, &text, nullptr) != GSS_S_COMPLETE)
        return "<no name>";
    // A GSS buffer is counted, not NUL-terminated, so the length is passed on, and the text is
    // copied before the buffer is released.
    std::string result(static_cast<const char*>(text.value), text.length);
    gss_release_buffer(&minor, &text);
    return result;
}

// Accepts the client's GSS-API tokens until the context is complete; returns the client's name.
std::string acceptGss(int fd)
{
    if (!KerberosServer::sendAll(fd, WireMessage('R').int32(7)))
        return "could not send the request";
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_name_t client = GSS_C_NO_NAME;
    // Starting at "continue needed" makes the loop read a first token. The context and client name
    // live outside the loop because each round carries on from the one before.
    OM_uint32 major = GSS_S_CONTINUE_NEEDED;
    OM_uint32 minor = 0;
    while (major == GSS_S_CONTINUE_NEEDED)
    {
        Bytes token = KerberosServer::readMessage(fd, 'p');
        if (token == "<none>")
            return "no token from the client";
        // Points into token without copying, so token must live until the accept call returns.
        // With no credential given, the library takes the acceptor's key from the default keytab,
        // which SetUp selects through KRB5_KTNAME.
        gss_buffer_desc input{token.size(), token.data()};
        gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
        major = gss_accept_sec_context(&minor, &context, GSS_C_NO_CREDENTIAL, &input, GSS_C_NO_CHANNEL_BINDINGS,
                                       &client, nullptr, &output, nullptr, nullptr, nullptr);
        // The library may produce a token in the final round too, so it is sent before the loop
        // looks at major again.
        if (output.length > 0)
            KerberosServer::sendAll(fd, WireMessage('R').int32(8).raw(Bytes(static_cast<char*>(output.value),
                                                                             output.length)));
        gss_release_buffer(&minor, &output);
    }
    std::string result = major == GSS_S_COMPLETE ? displayName(client) : "accept failed";
    gss_release_name(&minor, &client);
    gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
    // Sent whatever the accept gave, so a test must compare the returned name to know that the
    // server accepted the client.
    KerberosServer::sendAll(fd, acceptLogin());
    return result;
}

// Lets krb5_recvauth play the whole server half after the request. The result is replaced by the
// client's name only when every step has worked.
std::string acceptKrb5(int fd)
{
    if (!KerberosServer::sendAll(fd, WireMessage('R').int32(2)))
        return "could not send the request";
    krb5_context context = nullptr;
    if (krb5_init_context(&context) != 0)
        return "no context";
    krb5_principal server = nullptr;
    krb5_keytab keytab = nullptr;
    krb5_auth_context authContext = nullptr;
    krb5_ticket* ticket = nullptr;
    std::string result = "recvauth failed";
    // krb5_recvauth takes a pointer to the descriptor, not its value.
    int socket = fd;
    // The chain stops at the first failure and leaves the later handles null, which is why the
    // cleanup below tests each one.
    if (krb5_sname_to_principal(context, "localhost", "kestova", KRB5_NT_SRV_HST, &server) == 0 &&
        krb5_kt_resolve(context, getenv("KESTOVA_KRB5_KEYTAB"), &keytab) == 0 &&
        krb5_recvauth(context, &authContext, &socket, const_cast<char*>("kestova"), server, 0, keytab, &ticket) == 0)
    {
        char* name = nullptr;
        if (krb5_unparse_name(context, ticket->enc_part2->client, &name) == 0)
        {
            result = name;
            krb5_free_unparsed_name(context, name);
        }
        // Only a verified ticket is answered with the login; otherwise the scenario returns and
        // the connection is closed.
        KerberosServer::sendAll(fd, acceptLogin());
    }
    if (ticket)
        krb5_free_ticket(context, ticket);
    if (authContext)
        krb5_auth_con_free(context, authContext);
    if (keytab)
        krb5_kt_close(context, keytab);
    if (server)
        krb5_free_principal(context, server);
    // The context goes last because freeing the other handles needs it.
    krb5_free_context(context);
    return result;
}

// Reads one length-prefixed message of the Kerberos sendauth exchange.
bool readSendauthMessage(int fd)
{
    unsigned char length[4];
    if (!KerberosServer::readExactly(fd, length, 4))
        return false;
    // Unlike the typed messages, this length covers the body alone, so nothing is subtracted.
    Bytes body((uint32_t(length[0]) << 24) | (uint32_t(length[1]) << 16) | (uint32_t(length[2]) << 8) |
                   uint32_t(length[3]),
               '\0');
    return KerberosServer::readExactly(fd, body.data(), body.size());
}

// Plays the server's side of the sendauth exchange up to the client's
// ticket, then refuses it with a Kerberos error whose text has no NUL.
std::string rejectKrb5(int fd, const std::string& text)
{
    if (!KerberosServer::sendAll(fd, WireMessage('R').int32(2)))
        return "could not send the request";
    // The sendauth and application versions, the go-ahead, then the ticket.
    if (!readSendauthMessage(fd) || !readSendauthMessage(fd) || !KerberosServer::sendAll(fd, Bytes(1, '\0')) ||
        !readSendauthMessage(fd))
        return "no ticket";
    krb5_context context = nullptr;
    if (krb5_init_context(&context) != 0)
        return "no context";
    krb5_error error{};
    krb5_data reply{};
    std::string result = "could not reject";
    if (krb5_parse_name(context, "kestova/localhost", &error.server) == 0)
    {
        // The message carries the protocol's small error number, while the library's constant is
        // offset by its error table base; the difference here is 60.
        error.error = KRB5KRB_ERR_GENERIC - ERROR_TABLE_BASE_krb5;
        // The text is borrowed from the caller and sent with its exact length, 7 for "Go away".
        // That is why the error's fields are not freed as a whole below, only the parsed
        // principal.
        error.text.data = const_cast<char*>(text.data());
        error.text.length = static_cast<unsigned int>(text.size());
        // The reply goes out behind its length. A length other than zero tells the client it was
        // refused; zero would mean the ticket was accepted.
        if (krb5_mk_error(context, &error, &reply) == 0 &&
            KerberosServer::sendAll(fd, connecttest::int32Bytes(reply.length) + Bytes(reply.data, reply.length)))
            result = "rejected";
        krb5_free_data_contents(context, &reply);
        krb5_free_principal(context, error.server);
    }
    krb5_free_context(context);
    return result;
}

// Plays the server's side of the sendauth exchange up to the client's ticket,
// then answers with `reply`, a byte every pauseMs when that is not 0.
std::string answerTicketWith(int fd, const Bytes& reply, int pauseMs)
{
    if (!KerberosServer::sendAll(fd, WireMessage('R').int32(2)))
        return "could not send the request";
    if (!readSendauthMessage(fd) || !readSendauthMessage(fd) || !KerberosServer::sendAll(fd, Bytes(1, '\0')) ||
        !readSendauthMessage(fd))
        return "no ticket";
    if (pauseMs == 0)
        return KerberosServer::sendAll(fd, reply) ? "answered" : "client left";
    for (char byte : reply)
    {
        // The pause comes before each byte, so the client waits even for the first one. A failed
        // send ends the loop early once the client has gone.
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (!KerberosServer::sendAll(fd, Bytes(1, byte)))
            return "client left";
    }
    return "answered";
}

class KerberosLogin : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* keytab = getenv("KESTOVA_KRB5_KEYTAB");
        // Skipping returns from SetUp at once, so keytab is not null at the setenv below, and the
        // test body does not run.
        if (!keytab || !getenv("KRB5_CONFIG") || !getenv("KRB5CCNAME"))
            GTEST_SKIP() << "no test KDC (eval \"$(scripts/kdc-up)\")";
        // acceptGss names no keytab and relies on this default; acceptKrb5 opens its keytab
        // explicitly.
        setenv("KRB5_KTNAME", keytab, 1);
    }
};
} // namespace

TEST_F(KerberosLogin, GssApiExchangeLogsIn)
{
    KerberosServer server(acceptGss);
    ConnPtr conn = connectToLocalhost(server.port());
    EXPECT_EQ(PQloginConn(conn.get()), 1) << PQerrorMessage(conn.get());
    EXPECT_EQ(server.outcome(), "alice@" + std::string(getenv("KESTOVA_KRB5_REALM")));
}

TEST_F(KerberosLogin, Kerberos5ExchangeLogsIn)
{
    KerberosServer server(acceptKrb5);
    ConnPtr conn = connectToLocalhost(server.port());
    EXPECT_EQ(PQloginConn(conn.get()), 1) << PQerrorMessage(conn.get());
    EXPECT_EQ(server.outcome(), "alice@" + std::string(getenv("KESTOVA_KRB5_REALM")));
}

TEST_F(KerberosLogin, SecondGssStartIsRefused)
{
    KerberosServer server([](int fd) {
        KerberosServer::sendAll(fd, WireMessage('R').int32(7));
        // The client's first token is awaited before the second request, so the client has a
        // context under way when the duplicate arrives.
        const Bytes token = KerberosServer::readMessage(fd, 'p');
        KerberosServer::sendAll(fd, WireMessage('R').int32(7));
        return token == "<none>" ? std::string("no token") : std::string("token received");
    });
    ConnPtr conn = connectToLocalhost(server.port());
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    EXPECT_EQ(std::string(PQerrorMessage(conn.get())), "duplicate GSS authentication request\n");
    EXPECT_EQ(server.outcome(), "token received");
}

TEST_F(KerberosLogin, UnknownServicePrincipalReportsTheGssText)
{
    KerberosServer server([](int fd) {
        KerberosServer::sendAll(fd, WireMessage('R').int32(7));
        return std::string("sent");
    });
    ConnPtr conn = connectToLocalhost(server.port());
    // Replaces the name set by the helper before the login starts. The client fails while
    // preparing its first token, so the scenario only has to send the request.
    PQsetKerberosServiceName(conn.get(), "nosuchservice");
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the text comes from the GSS library and is left open.
    EXPECT_EQ(std::string(PQerrorMessage(conn.get())).rfind("GSSAPI continuation error: ", 0), 0u)
        << PQerrorMessage(conn.get());
    server.outcome();
}

TEST_F(KerberosLogin, RejectionShowsExactlyTheServersText)
{
    KerberosServer server([](int fd) { return rejectKrb5(fd, "Go away"); });
    ConnPtr conn = connectToLocalhost(server.port());
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    // An exact comparison, so a byte read past the unterminated text, or one dropped from it,
    // would fail the test.
    EXPECT_STREQ(PQerrorMessage(conn.get()), "Kerberos 5 authentication rejected: Go away\n");
    EXPECT_EQ(server.outcome(), "rejected");
}

// However slowly the server answers, and whatever length it announces, the
// exchange ends by the login's deadline and takes no more than a ticket's
// answer can need.
TEST_F(KerberosLogin, ServerAnswersEndByTheDeadlineAndWithinTheirBound)
{
    // A zero length in place of a refusal: the client takes the ticket as accepted and goes on to
    // read the server's proof.
    const Bytes accepted = int32Bytes(0);
    struct Case
    {
        const char* name;
        Bytes reply;
        int pauseMs;
        const char* error;
    };
    // The first reply is 4 + 4 + 12 = 20 bytes, about 16 seconds at 0.8 s each. Every gap is
    // shorter than the 2 second timeout, so only a deadline over the whole login can end it. The
    // other two announce a length and send no body, so the client must refuse on the length alone
    // rather than wait.
    const Case cases[] = {
        {"a byte every 0.8 s", accepted + int32Bytes(12) + Bytes(12, 'p'), 800, "timeout expired\n"},
        {"refusal announcing 1 MB", int32Bytes(1 << 20), 0,
         "Kerberos 5 authentication rejected; reply from server too long (1048576 bytes)\n"},
        {"proof announcing 2 GB", accepted + int32Bytes(0x7FFFFFFF), 0,
         "Kerberos 5 authentication rejected; reply from server too long (2147483647 bytes)\n"},
    };
    for (const Case& c : cases)
    {
        KerberosServer server([c](int fd) { return answerTicketWith(fd, c.reply, c.pauseMs); });
        ConnPtr conn = connectToLocalhost(server.port());
        pqReplaceString(&conn->connect_timeout, "2");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(PQloginConn(conn.get()), 0) << c.name;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_STREQ(PQerrorMessage(conn.get()), c.error) << c.name;
        // The 2 second timeout plus one second of slack for a busy machine.
        EXPECT_LT(seconds, 2.0 + 1.0) << c.name;
        // The client side is dropped before the join, so a server still sending byte by byte sees
        // its send fail instead of playing out the reply.
        conn.reset();
        server.outcome();
    }
}
