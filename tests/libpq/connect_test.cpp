/*
 * Logs in to scripted servers on loopback sockets and checks both the bytes exchanged and the
 * state and error text left on the connection. harness.connect() only prepares a connection, so a
 * test can still change its fields; PQloginConn then opens the sockets. Each addServer() script
 * serves one accepted connection, in the order added, on the one port of the harness, so scripts
 * must be in place before the login starts. finishAll() returns an empty string when the scripts
 * ran as written, and acceptedConnections() shows whether a retry or redirect opened another
 * socket.
 */
#include "ConnectHarness.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

using namespace connecttest;

namespace
{
// Protocol numbers are the major version times 65536 plus the minor one: 3 * 65536 = 196608, so
// these are 3.6 and 3.1.
const uint32_t kProtocol36 = 196614;
const uint32_t kProtocol31 = 196609;

// Returns a copy, so the text can be compared after the connection has changed.
std::string errorText(const pg_conn* conn)
{
    return PQerrorMessage(conn);
}

// A loopback port with nothing listening on it.
int closedPort()
{
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address still holds port 0, which lets the system choose a free port; getsockname then
    // reads back which one. The socket is closed without ever listening, so a connect to that port
    // is refused.
    bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock);
    return ntohs(address.sin_port);
}
} // namespace

TEST(ConnectStartup, SendsTheStartupPacketByteForByte)
{
    ConnectHarness harness;
    // PGDATESTYLE must turn up in the startup packet as datestyle. KESH_TZ is set as well, but
    // with this value the expected packet gains no entry for it, in spite of the mixed case.
    setenv("PGDATESTYLE", "ISO, MDY", 1);
    setenv("KESH_TZ", "DeFault", 1);
    StartupExpectation startup;
    startup.extra = {{"datestyle", "ISO, MDY"}};
    harness.addServer()
        .expect(expectedStartupPacket(startup))
        .send(acceptLogin())
        .expect(WireMessage('X').bytes());
    ConnPtr conn = harness.connect("disable");
    ASSERT_EQ(PQloginConn(conn.get()), 1) << errorText(conn.get());
    EXPECT_EQ(PQstatus(conn.get()), CONN_PHASE_OK);
    // The script ends by waiting for the client's 'X', which is sent when the connection is
    // closed. Closing has to come before finishAll(), which would otherwise judge an unfinished
    // script.
    conn.reset();
    EXPECT_EQ(harness.finishAll(), "");
    unsetenv("PGDATESTYLE");
    unsetenv("KESH_TZ");
}

TEST(ConnectStartup, WithoutPasswordAsksForNoPasswordAndRefusesPasswordRequests)
{
    ConnectHarness harness;
    StartupExpectation startup;
    // The expected packet and the null password passed to connect() have to agree, because the
    // startup packet differs depending on whether the client holds a password.
    startup.withPassword = false;
    harness.addServer()
        .expect(expectedStartupPacket(startup))
        .send(WireMessage('R').int32(3));
    ConnPtr conn = harness.connect("disable", nullptr);
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    EXPECT_EQ(errorText(conn.get()), "fe_sendauth: no password supplied\n");
    conn.reset();
    EXPECT_EQ(harness.finishAll(), "");
}

TEST(ConnectStartup, NoticeBeforeTheRequestIsSkipped)
{
    ConnectHarness harness;
    // A notice is a list of fields, a type byte with a string behind it, closed by a zero byte.
    const Bytes notice = WireMessage('N').byte('S').str("NOTICE").byte('M').str("hello").byte(0);
    harness.addServer()
        .expect(expectedStartupPacket(kProtocol36))
        .send(notice + WireMessage('R').int32(3).bytes())
        .expect(WireMessage('p').str("s3cret"))
        .send(acceptLogin());
    ConnPtr conn = harness.connect("disable");
    EXPECT_EQ(PQloginConn(conn.get()), 1) << errorText(conn.get());
    EXPECT_EQ(harness.finishAll(), "");
}

// Each sslmode against each answer to the SSL request; the TLS handshake
// itself is tested against the test server.
TEST(ConnectSsl, ModesAgainstServerAnswers)
{
    // One row of the table: connects is the expected login result, connections the number of
    // sockets the server saw, and offered stays 0 where no startup packet may follow.
    struct Case
    {
        const char* sslmode;
        char answer;
        bool connects;
        int connections;
        uint32_t offered;  // protocol in the startup packet after the answer
        const char* error;
    };
    // With prefer, 'N' continues in plain text on the same socket and still offers 3.6. 'E' makes
    // the client open a second socket, skip the SSL request and offer 3.1. The modes that demand
    // SSL fail on both answers without another attempt, and a byte that is no valid answer fails
    // even under prefer.
    const Case cases[] = {
        {"prefer", 'N', true, 1, kProtocol36, ""},
        {"prefer", 'E', true, 2, kProtocol31, ""},
        {"require", 'N', false, 1, 0, "server does not support SSL, but SSL was required\n"},
        {"require", 'E', false, 1, 0, "server does not support SSL, but SSL was required\n"},
        {"verify-full", 'N', false, 1, 0, "server does not support SSL, but SSL was required\n"},
        {"require", 'S', false, 1, 0, "received unencrypted data after SSL response\n"},
        {"prefer", 'x', false, 1, 0, "received invalid response to SSL negotiation: x\n"},
    };
    for (const Case& c : cases)
    {
        const char* mode = c.sslmode;
        ConnectHarness harness;
        ScriptedPeer& first = harness.addServer();
        // After 'S', a plain message in the same packet must not be taken for TLS data.
        first.expect(sslRequest()).send(c.answer == 'S' ? Bytes("S") + WireMessage('R').int32(0).bytes()
                                                        : Bytes(1, c.answer));
        // Only the accepted 'E' row continues on a new socket, so a second script is added for
        // that row alone; the others go on with the first.
        ScriptedPeer& startupServer = c.answer == 'E' && c.connects ? harness.addServer() : first;
        if (c.connects)
            startupServer.expect(expectedStartupPacket(c.offered)).send(acceptLogin()).expect(WireMessage('X'));
        ConnPtr conn = harness.connect(mode);
        EXPECT_EQ(PQloginConn(conn.get()), c.connects ? 1 : 0) << mode << " " << c.answer;
        EXPECT_EQ(errorText(conn.get()), c.error) << mode << " " << c.answer;
        // The scripts of the successful rows wait for 'X', so the connection is closed before they
        // are collected.
        conn.reset();
        EXPECT_EQ(harness.finishAll(), "") << mode << " " << c.answer;
        EXPECT_EQ(harness.acceptedConnections(), c.connections) << mode << " " << c.answer;
    }
}

TEST(ConnectSsl, DisableSendsStartupAtOnce)
{
    ConnectHarness harness;
    // The script starts with the startup packet, so an SSL request sent first would not match it.
    harness.addServer().expect(expectedStartupPacket(kProtocol36)).send(acceptLogin());
    ConnPtr conn = harness.connect("disable");
    EXPECT_EQ(PQloginConn(conn.get()), 1) << errorText(conn.get());
    EXPECT_EQ(harness.finishAll(), "");
}

TEST(ConnectSsl, AllowRetriesOnceWithSslAfterRejectedLogin)
{
    ConnectHarness harness;
    // allow tries plain text first, so the first script sees no SSL request. Only the rejected
    // login makes the client come back on a second socket and ask for SSL.
    harness.addServer().expect(expectedStartupPacket(kProtocol36)).send(loginRejected());
    // The server declines SSL here too, and the login then goes on in plain text on this second
    // socket. The retry offers protocol 3.6 again, unlike the reconnect after an 'E' answer.
    harness.addServer()
        .expect(sslRequest())
        .send("N")
        .expect(expectedStartupPacket(kProtocol36))
        .send(WireMessage('R').int32(3))
        .expect(WireMessage('p').str("s3cret"))
        .send(acceptLogin());
    ConnPtr conn = harness.connect("allow");
    EXPECT_EQ(PQloginConn(conn.get()), 1) << errorText(conn.get());
    EXPECT_EQ(harness.acceptedConnections(), 2);
    EXPECT_EQ(harness.finishAll(), "");
}

TEST(ConnectSsl, RejectedLoginIsRetriedOnlyOnce)
{
    ConnectHarness harness;
    harness.addServer().expect(expectedStartupPacket(kProtocol36)).send(loginRejected());
    // The second rejection ends the login: both modes have been used, so a third connection must
    // not follow.
    harness.addServer()
        .expect(sslRequest())
        .send("N")
        .expect(expectedStartupPacket(kProtocol36))
        .send(loginRejected());
    ConnPtr conn = harness.connect("allow");
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    // The text is searched, not compared as a whole, since only the part naming the user matters
    // here.
    EXPECT_NE(errorText(conn.get()).find("Authentication failed for username \"alice\""), std::string::npos)
        << errorText(conn.get());
    conn.reset();
    EXPECT_EQ(harness.finishAll(), "");
    EXPECT_EQ(harness.acceptedConnections(), 2);
}

TEST(ConnectSsl, PreferDoesNotRetryPlainLoginThatWasRejected)
{
    ConnectHarness harness;
    // SSL was asked for first and declined, so the rejection arrives on a plain session and no
    // other mode is left to try. The count of one connection proves it.
    harness.addServer()
        .expect(sslRequest())
        .send("N")
        .expect(expectedStartupPacket(kProtocol36))
        .send(loginRejected());
    ConnPtr conn = harness.connect("prefer");
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    conn.reset();
    EXPECT_EQ(harness.finishAll(), "");
    EXPECT_EQ(harness.acceptedConnections(), 1);
}

TEST(ConnectLoadBalance, RedirectEndsOnTheTargetWhichIsNotAskedAgain)
{
    ConnectHarness harness;
    const std::string target = "127.0.0.1";
    harness.addServer()
        .expect(loadBalanceRequest())
        .send("Y" + int32Bytes(8 + target.size() + 1) + int32Bytes(harness.port()) + target + Bytes(1, '\0'));
    // This script opens with the startup packet: the client must not send a load balance request
    // to the server it was sent to.
    harness.addServer().expect(expectedStartupPacket(kProtocol36)).send(acceptLogin());
    ConnPtr conn = harness.connect("disable");
    // Set after connect() and before PQloginConn, which is when the option takes effect.
    PQsetConnectionLoadBalancing(conn.get(), 1);
    // The name asked for differs from the target, so the report shows the redirect.
    free(conn->host);
    free(conn->hostaddr);
    conn->host = strdup("localhost");
    conn->hostaddr = strdup("127.0.0.1");
    ASSERT_EQ(PQloginConn(conn.get()), 1) << errorText(conn.get());
    // Host and port must describe the server that was reached, not the name the caller gave.
    EXPECT_EQ(std::string(PQhost(conn.get())), target);
    EXPECT_EQ(std::string(PQport(conn.get())), std::to_string(harness.port()));
    EXPECT_EQ(PQconnectionLoadBalancingAttempted(conn.get()), LB_ATTEMPT_REDIRECTED);
    EXPECT_EQ(harness.finishAll(), "");
}

TEST(ConnectLoadBalance, DeclinedContinuesOnTheSameSocket)
{
    ConnectHarness harness;
    // One script holds the whole exchange and so fixes its order: load balancing first, then SSL,
    // then startup, all on a single socket.
    harness.addServer()
        .expect(loadBalanceRequest())
        .send("N")
        .expect(sslRequest())
        .send("N")
        .expect(expectedStartupPacket(kProtocol36))
        .send(acceptLogin());
    ConnPtr conn = harness.connect("prefer");
    PQsetConnectionLoadBalancing(conn.get(), 1);
    ASSERT_EQ(PQloginConn(conn.get()), 1) << errorText(conn.get());
    EXPECT_EQ(PQconnectionLoadBalancingAttempted(conn.get()), LB_ATTEMPT_DECLINED);
    EXPECT_EQ(harness.finishAll(), "");
}

TEST(ConnectLoadBalance, MalformedRepliesAreRefused)
{
    const std::string longHost(300, 'h');
    // The stated lengths agree with the bytes sent, so the client has a complete message to judge:
    // 12 for a four-byte host, 309 for 300 characters and a NUL, and 8 for port alone. What must
    // be refused is the host inside.
    const Bytes replies[] = {
        "Y" + int32Bytes(8 + 4) + int32Bytes(5433) + Bytes("abcd", 4),             // no NUL
        "Y" + int32Bytes(8 + 301) + int32Bytes(5433) + longHost + Bytes(1, '\0'),  // too long
        "Y" + int32Bytes(8) + int32Bytes(5433),                                    // no host at all
    };
    for (const Bytes& reply : replies)
    {
        ConnectHarness harness;
        harness.addServer().expect(loadBalanceRequest()).send(reply);
        ConnPtr conn = harness.connect("disable");
        PQsetConnectionLoadBalancing(conn.get(), 1);
        EXPECT_EQ(PQloginConn(conn.get()), 0);
        EXPECT_EQ(errorText(conn.get()), "received invalid host/port information to load balance negotiation\n");
        // The attempt state stops at the point of failure, which tells a bad reply from a target
        // that could not be reached.
        EXPECT_EQ(PQconnectionLoadBalancingAttempted(conn.get()), LB_ATTEMPT_READING_TARGET);
        conn.reset();
        EXPECT_EQ(harness.finishAll(), "");
    }
}

TEST(ConnectLoadBalance, UnreachableTargetFailsWithoutReturningToTheFirstServer)
{
    ConnectHarness harness;
    const std::string target = "127.0.0.1";
    // A well-formed reply that points to a port nobody listens on, so the failure comes from the
    // connect and not from parsing.
    harness.addServer()
        .expect(loadBalanceRequest())
        .send("Y" + int32Bytes(8 + target.size() + 1) + int32Bytes(closedPort()) + target + Bytes(1, '\0'));
    ConnPtr conn = harness.connect("disable");
    PQsetConnectionLoadBalancing(conn.get(), 1);
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    EXPECT_NE(errorText(conn.get()).find("failed to connect to load balance target 127.0.0.1 on port"),
              std::string::npos)
        << errorText(conn.get());
    EXPECT_EQ(PQconnectionLoadBalancingAttempted(conn.get()), LB_ATTEMPT_TARGET_FAILED);
    conn.reset();
    EXPECT_EQ(harness.finishAll(), "");
    // One connection means that the client did not go back to the first server after the target
    // failed, even though that server was reachable.
    EXPECT_EQ(harness.acceptedConnections(), 1);
}

TEST(ConnectAddresses, RefusedFirstAddressFallsThroughToTheNext)
{
    ConnectHarness harness;
    harness.addServer().expect(expectedStartupPacket(kProtocol36)).send(acceptLogin());
    ConnPtr conn = harness.connect("disable");

    // Two resolved addresses: a closed port, then the scripted server.
    addrinfo hints{};
    // Narrowed to IPv4 stream sockets, a numeric address yields a single entry, so each lookup
    // gives one node to link.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_INET;
    addrinfo* refusing = nullptr;
    addrinfo* answering = nullptr;
    ASSERT_EQ(getaddrinfo("127.0.0.1", std::to_string(closedPort()).c_str(), &hints, &refusing), 0);
    ASSERT_EQ(getaddrinfo("127.0.0.1", std::to_string(harness.port()).c_str(), &hints, &answering), 0);
    // The refusing address goes in front, which forces the client to fail once before it reaches
    // the server.
    refusing->ai_next = answering;
    conn->addressList = refusing;
    conn->currentAddress = refusing;
    // PQloginConn is not called in this test, so what the poll works from is set by hand: the
    // address list, the protocol, no SSL attempt and the phase that picks the next address. The
    // startup packet carries protocolVersion (3.6), although requestedProtocolVersion says 3.5.
    conn->protocolVersion = kProtocol36;
    conn->requestedProtocolVersion = 196613;
    conn->allowSslTry = 0;
    conn->status = CONN_PHASE_NEXT_ADDRESS;
    PQsetClientOS(conn.get());
    pqSetClientOSUserName(conn.get());

    // POLLING_WRITING means a connect is under way and the caller must wait until the socket is
    // writable; connectDBComplete does that waiting and drives the remaining steps.
    const PollingStatus first = PQconnectPoll(conn.get());
    ASSERT_TRUE(first == POLLING_WRITING) << errorText(conn.get());
    ASSERT_EQ(connectDBComplete(conn.get()), 1) << errorText(conn.get());
    // The refusal of the first address stays in the error text even though the login as a whole
    // succeeded, so a non-empty message alone is no sign of failure.
    EXPECT_NE(errorText(conn.get()).find("could not connect to server: Connection refused"), std::string::npos)
        << errorText(conn.get());
    EXPECT_EQ(harness.finishAll(), "");
}

TEST(ConnectAddresses, UnresolvableHostAndClosedPortReportTheirTexts)
{
    // Names under .invalid are reserved and never resolve, so the lookup fails on a working
    // network as well.
    ConnPtr unresolvable(PQcreateConn("no-such-host.invalid", "5433", nullptr, nullptr, "db", "alice", "x", "disable"));
    EXPECT_EQ(PQloginConn(unresolvable.get()), 0);
    // rfind with position 0 tests for a prefix. The text behind it comes from the system's
    // resolver and differs between systems.
    EXPECT_EQ(errorText(unresolvable.get()).rfind("could not translate host name \"no-such-host.invalid\" to address: ", 0),
              0u)
        << errorText(unresolvable.get());

    const std::string port = std::to_string(closedPort());
    ConnPtr refused(PQcreateConn("127.0.0.1", port.c_str(), nullptr, nullptr, "db", "alice", "x", "disable"));
    EXPECT_EQ(PQloginConn(refused.get()), 0);
    EXPECT_EQ(errorText(refused.get()), "could not connect to server: Connection refused\n\tIs the server running on "
                                        "host \"127.0.0.1\" and accepting\n\tTCP/IP connections on port " +
                                            port + "?\n");
    EXPECT_EQ(PQstatus(refused.get()), CONN_PHASE_BAD);
}

TEST(ConnectTimeout, ServerThatNeverAnswersEndsAtTheDeadline)
{
    // A listening socket that never accepts: the TCP connect succeeds in the
    // backlog, and the startup packet never gets an answer.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The backlog lets the kernel complete the TCP handshake although accept() is never called, so
    // the client gets as far as waiting for an answer.
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    ConnPtr conn(PQcreateConn("127.0.0.1", port.c_str(), nullptr, nullptr, "db", "alice", "x", "disable"));
    // The timeout is kept as text owned by the connection, so the old string is freed before a
    // heap copy replaces it. One second keeps the test short.
    free(conn->connect_timeout);
    conn->connect_timeout = strdup("1");
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    EXPECT_EQ(errorText(conn.get()), "timeout expired\n");
    EXPECT_EQ(PQstatus(conn.get()), CONN_PHASE_BAD);
    close(listener);
}

TEST(ConnectOptions, InvalidOptionsFailAtOnceKeepingTheirText)
{
    // The bad mode is noticed when the connection is created, before any login. PQloginConn then
    // turns the phase into CONN_PHASE_BAD and must leave the more precise text from creation in
    // place.
    ConnPtr conn(PQcreateConn("127.0.0.1", "5433", nullptr, nullptr, "db", "alice", "x", "sometimes"));
    ASSERT_EQ(PQstatus(conn.get()), CONN_PHASE_OPTIONS_INVALID);
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    EXPECT_EQ(PQstatus(conn.get()), CONN_PHASE_BAD);
    EXPECT_EQ(errorText(conn.get()),
              "invalid sslmode value: \"sometimes\" (accepted: disable, allow, prefer, require, verify-ca, verify-full)\n");
    EXPECT_EQ(PQloginConn(nullptr), 0);
    EXPECT_EQ(PQconnectPoll(nullptr), POLLING_FAILED);
}

// However they were set, a port the system would wrap or cut short to another one, a timeout that
// is not a whole number of seconds and an sslmode that names none of the modes fail the login
// before anything is sent.
TEST(ConnectOptions, AnUnusablePortOrSslmodeFailsBeforeAnythingIsSent)
{
    ConnectHarness harness;
    const std::string port = std::to_string(harness.port());
    // Cut to 16 bits this is the harness's real port: with 40000 it is 105536, and 105536 - 65536
    // = 40000. A missing range check would therefore reach the server and show up in
    // acceptedConnections().
    const std::string wrapped = std::to_string(harness.port() + 65536);
    // Adding 2^32 does the same to a 32-bit conversion. The texts with a suffix, a sign or a
    // leading space would pass a lenient number parser.
    for (const std::string& bad : {wrapped, std::to_string(harness.port() + (1LL << 32)), port + "abc", "+" + port,
                                   " " + port, std::string("-1"), std::string("0")})
    {
        ConnPtr conn = harness.connect("disable");
        pqReplaceString(&conn->port, bad.c_str());
        EXPECT_EQ(PQloginConn(conn.get()), 0) << bad;
        EXPECT_EQ(errorText(conn.get()), "invalid port number: \"" + bad + "\" (a whole number from 1 to 65535)\n");
    }
    // The variable is needed only while the connection is created with a null port. It is removed
    // before the login, which still reports the value, so the port is taken over at creation.
    setenv("KESH_PORT", wrapped.c_str(), 1);
    ConnPtr fromEnvironment(PQcreateConn("127.0.0.1", nullptr, nullptr, nullptr, "db", "alice", "pw", "disable"));
    unsetenv("KESH_PORT");
    EXPECT_EQ(PQloginConn(fromEnvironment.get()), 0);
    EXPECT_EQ(errorText(fromEnvironment.get()),
              "invalid port number: \"" + wrapped + "\" (a whole number from 1 to 65535)\n");

    // 2147483648 is one more than the largest accepted value; the others are signs, spaces, units
    // and fractions around otherwise readable numbers.
    for (const char* timeout : {"abc", "3s", "-1", "1.5", " 3", "2147483648"})
    {
        ConnPtr conn = harness.connect("disable");
        pqReplaceString(&conn->connect_timeout, timeout);
        EXPECT_EQ(PQloginConn(conn.get()), 0) << timeout;
        EXPECT_EQ(errorText(conn.get()), "invalid connect_timeout value: \"" + std::string(timeout) +
                                             "\" (a whole number of seconds from 0 to 2147483647)\n");
    }

    for (const char* mode : {"verify_full", "verify-full ", "VERIFY-FULL", "bogus", ""})
    {
        // The connection starts with a valid strict mode, so the failure shows that the setter
        // stored the bad text and the login refused it, rather than silently keeping or loosening
        // the former mode.
        ConnPtr conn = harness.connect("verify-full");
        PQsetSslmode(conn.get(), mode);
        EXPECT_EQ(PQloginConn(conn.get()), 0) << mode;
        EXPECT_EQ(errorText(conn.get()), "invalid sslmode value: \"" + std::string(mode) +
                                             "\" (accepted: disable, allow, prefer, require, verify-ca, verify-full)\n");
    }
    // One harness serves the whole test without a script, so this single check covers the cases
    // aimed at its port.
    EXPECT_EQ(harness.acceptedConnections(), 0);
}

TEST(ConnectCancel, SendsTheCancelRequestOnItsOwnSocket)
{
    ConnectHarness harness;
    harness.addServer().expect(expectedStartupPacket(kProtocol36)).send(acceptLogin());
    // A cancel request has no type byte: its 16 bytes are the length, the cancel code, the process
    // id and the key. The last two, 4242 and 777, identify the session opened by the first script.
    // The server gives no answer and simply closes the socket.
    harness.addServer()
        .expect(int32Bytes(16) + int32Bytes(80877102) + int32Bytes(4242) + int32Bytes(777))
        .closeConnection();
    ConnPtr conn = harness.connect("disable");
    ASSERT_EQ(PQloginConn(conn.get()), 1) << errorText(conn.get());
    pg_cancel_handle* cancel = PQgetCancel(conn.get());
    ASSERT_NE(cancel, nullptr);
    char errbuf[256] = "";
    // PQcancel has to leave errno as it found it, so that it can be called from a signal handler.
    // EDOM is a value socket calls do not set, so its survival is conclusive.
    errno = EDOM;
    EXPECT_EQ(PQcancel(cancel, errbuf, sizeof errbuf), 1) << errbuf;
    EXPECT_EQ(errno, EDOM);
    PQfreeCancel(cancel);
    EXPECT_EQ(harness.finishAll(), "");
}

TEST(ConnectCancel, FailuresAreReportedWithinTheBuffer)
{
    char errbuf[256];
    EXPECT_EQ(PQcancel(nullptr, errbuf, sizeof errbuf), 0);
    EXPECT_STREQ(errbuf, "PQcancel() -- no cancel object supplied");

    // Filled by hand, because PQgetCancel needs a live session and this handle must point to a
    // closed port.
    pg_cancel_handle handle{};
    sockaddr_in* address = reinterpret_cast<sockaddr_in*>(&handle.serverAddress);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address->sin_port = htons(closedPort());
    handle.serverAddressLength = sizeof(sockaddr_in);
    EXPECT_EQ(PQcancel(&handle, errbuf, sizeof errbuf), 0);
    EXPECT_STREQ(errbuf, "PQcancel() -- connect() failed: Connection refused\n");

    // Ten bytes hold nine characters and the NUL, so the message is cut after "PQcancel(" and is
    // still terminated.
    char small[10];
    EXPECT_EQ(PQcancel(&handle, small, sizeof small), 0);
    EXPECT_STREQ(small, "PQcancel(");

    // Created but never logged in, so there is no session a handle could name.
    ConnPtr unconnected(PQcreateConn("127.0.0.1", "5433", nullptr, nullptr, "db", "alice", "x", "disable"));
    EXPECT_EQ(PQgetCancel(unconnected.get()), nullptr);
}
