// A server that speaks the start of the protocol correctly and then
// misbehaves. Every case ends in a clear error (or, where the server owes
// nothing, a notice) within a bounded time; the sanitizer build checks that
// nothing is leaked or touched after it was freed, and no case lets a length
// the server merely announced decide how much memory the client takes.

#include "ConnectHarness.h"
#include "LoopbackListener.h"
#include "PeerConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace libpqtest;
using connecttest::ConnectHarness;
using connecttest::ConnPtr;
using connecttest::expectedStartupPacket;
using connecttest::int32Bytes;
using connecttest::loadBalanceRequest;

namespace
{
// Far below any length the cases announce.
const int kModestBuffer = 1 << 20;

const char kUnexpectedNotice[] = "expected authentication request from server, but received N\n";
const char kUnexpectedRequest[] = "expected authentication request from server, but received R\n";
const char kBadRedirect[] = "received invalid host/port information to load balance negotiation\n";

Bytes Announced(char type, int32_t length, const Bytes& body = "")
{
    return WireMessage(type).raw(body).lengthOverride(length);
}

// Takes one connection, answers the client's first bytes with `first` and then
// sends `again` as fast as the client takes it, until the client leaves or
// ten seconds have passed.
class FloodingServer
{
public:
    FloodingServer(const Bytes& first, const Bytes& again)
        : m_listener(testsupport::ListenOnLoopback(1, m_port)), m_thread([this, first, again] { run(first, again); })
    {
    }
    ~FloodingServer()
    {
        m_thread.join();
        close(m_listener);
    }
    int port() const { return m_port; }

private:
    void run(const Bytes& first, const Bytes& again)
    {
        pollfd p{m_listener, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            return;
        const int fd = accept(m_listener, nullptr, nullptr);
        char startup[4096];
        const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        if (recv(fd, startup, sizeof startup, 0) > 0 && send(fd, first.data(), first.size(), MSG_NOSIGNAL) > 0)
        {
            while (std::chrono::steady_clock::now() < stop &&
                   send(fd, again.data(), again.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(again.size()))
            {
            }
        }
        close(fd);
    }

    int m_port = 0;
    int m_listener;
    std::thread m_thread;
};
} // namespace

TEST(HostilePeer, LoginRepliesOutsideTheirBoundsFailTheLogin)
{
    struct Case
    {
        const char* name;
        Bytes reply;
        bool loadBalancing;
        const char* error;
    };
    const Case cases[] = {
        {"notice of length INT_MAX", Announced('N', INT_MAX, "SNOTICE"), false, kUnexpectedNotice},
        {"notice announcing 2 GB", Announced('N', 0x7FFFFFF0, "SNOTICE"), false, kUnexpectedNotice},
        {"notice one byte over its bound", WireMessage('N').raw(Bytes(29997, 'n')), false, kUnexpectedNotice},
        {"notice shorter than its length word", Announced('N', 3), false, kUnexpectedNotice},
        {"request of negative length", Announced('R', INT_MIN, int32Bytes(0)), false, kUnexpectedRequest},
        {"request one byte over its bound", WireMessage('R').int32(8).raw(Bytes(1993, 'r')), false,
         kUnexpectedRequest},
        {"redirect of length INT_MIN", "Y" + int32Bytes(0x80000000) + int32Bytes(5433), true, kBadRedirect},
        {"redirect to port 70000", "Y" + int32Bytes(8 + 10) + int32Bytes(70000) + Bytes("127.0.0.1\0", 10), true,
         "invalid port number in load balance redirect: 70000 (a whole number from 0 to 65535)\n"},
        {"redirect to port -1", "Y" + int32Bytes(8 + 10) + int32Bytes(0xFFFFFFFF) + Bytes("127.0.0.1\0", 10), true,
         "invalid port number in load balance redirect: -1 (a whole number from 0 to 65535)\n"},
        {"redirect host one byte over its bound",
         "Y" + int32Bytes(8 + 269) + int32Bytes(5433) + Bytes(268, 'h') + Bytes(1, '\0'), true, kBadRedirect},
    };
    for (const Case& c : cases)
    {
        ConnectHarness harness;
        harness.addServer().expect(c.loadBalancing ? loadBalanceRequest() : expectedStartupPacket()).send(c.reply);
        ConnPtr conn = harness.connect("disable");
        PQsetConnectionLoadBalancing(conn.get(), c.loadBalancing ? 1 : 0);
        EXPECT_EQ(PQloginConn(conn.get()), 0) << c.name;
        EXPECT_STREQ(PQerrorMessage(conn.get()), c.error) << c.name;
        EXPECT_LE(conn->inputBufferSize, kModestBuffer) << c.name;
        conn.reset();
        EXPECT_EQ(harness.finishAll(), "") << c.name;
    }
}

// Once the login is accepted the server only sets the session up: anything
// else, or anything longer than a login message, ends the login at once,
// without waiting for the body a header announces.
TEST(HostilePeer, AfterTheLoginIsAcceptedOnlyTheSessionSetUpMayCome)
{
    const Bytes accepted = WireMessage('R').int32(0);
    struct Case
    {
        const char* name;
        Bytes reply;
        const char* error;
    };
    const Case cases[] = {
        {"data row announcing 2 GB", Announced('D', 0x7FFFFF00, Bytes(100, 'd')),
         "unexpected message from server during startup: type \"D\", length 2147483392\n"},
        {"notice one byte over the login bound", WireMessage('N').raw(Bytes(29997, 'n')),
         "unexpected message from server during startup: type \"N\", length 30001\n"},
        {"parameter status announcing 16 MB", Announced('S', 16 << 20, "TimeZone"),
         "unexpected message from server during startup: type \"S\", length 16777216\n"},
        {"row description", WireMessage('T').int16(0),
         "unexpected message from server during startup: type \"T\", length 6\n"},
        {"notification", WireMessage('A').int32(1).str("channel").str(""),
         "unexpected message from server during startup: type \"A\", length 17\n"},
    };
    for (const Case& c : cases)
    {
        ConnectHarness harness;
        harness.addServer().expect(expectedStartupPacket()).send(accepted + c.reply);
        ConnPtr conn = harness.connect("disable");
        EXPECT_EQ(PQloginConn(conn.get()), 0) << c.name;
        EXPECT_STREQ(PQerrorMessage(conn.get()), c.error) << c.name;
        EXPECT_LE(conn->inputBufferSize, kModestBuffer) << c.name;
        conn.reset();
        EXPECT_EQ(harness.finishAll(), "") << c.name;
    }
}

// Messages the set-up allows, sent without end, keep the socket readable at
// every wait: the login still ends at its deadline.
TEST(HostilePeer, EndlessSetUpMessagesEndAtTheLoginDeadline)
{
    Bytes notices;
    for (int i = 0; i < 30000; ++i)
        notices += WireMessage('N').byte('S').str("NOTICE").byte('M').str("still setting up").byte(0).bytes();
    FloodingServer server(WireMessage('R').int32(0), notices);
    const std::string port = std::to_string(server.port());
    ConnPtr conn(PQcreateConn("127.0.0.1", port.c_str(), nullptr, nullptr, "db", "alice", "x", "disable"));
    PQsetNoticeReceiver(conn.get(), [](void*, const pg_result*) {}, nullptr);
    pqReplaceString(&conn->connect_timeout, "2");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_STREQ(PQerrorMessage(conn.get()), "timeout expired\n");
    EXPECT_LT(seconds, 2.0 + 1.0);
    EXPECT_LE(conn->inputBufferSize, kModestBuffer);
}

// An error answer to the startup whose length word is out of range is the
// plain text of an old server, read up to its NUL: only within the bound of a
// login error, so that a server streaming text without end neither grows the
// input buffer nor keeps the login waiting.
TEST(HostilePeer, PlainTextLoginErrorIsReadOnlyWithinItsBound)
{
    const char kInvalidError[] = "received invalid error message from server during authentication\n";
    const Bytes atTheBound = "FATAL:  " + Bytes(30000 - 9, 'x');
    struct Case
    {
        const char* name;
        Bytes text;
        std::string error;
        bool clientHangsUpFirst;
    };
    const Case cases[] = {
        {"text with its NUL", Bytes("FATAL:  sorry, too many clients already\0", 41),
         "FATAL:  sorry, too many clients already\n", false},
        {"NUL as the last byte within the bound", atTheBound + Bytes(1, '\0'), atTheBound + "\n", false},
        {"NUL one byte past the bound", atTheBound + "x" + Bytes(1, '\0'), kInvalidError, false},
        {"4 MB of text without a NUL", "FATAL:  " + Bytes(4 << 20, 'x'), kInvalidError, true},
    };
    for (const Case& c : cases)
    {
        ConnectHarness harness;
        harness.addServer().expect(expectedStartupPacket()).send("E" + c.text);
        ConnPtr conn = harness.connect("disable");
        EXPECT_EQ(PQloginConn(conn.get()), 0) << c.name;
        EXPECT_EQ(PQerrorMessage(conn.get()), c.error) << c.name;
        EXPECT_LE(conn->inputBufferSize, kModestBuffer) << c.name;
        conn.reset();
        if (!c.clientHangsUpFirst)
        {
            EXPECT_EQ(harness.finishAll(), "") << c.name;
        }
    }
}

// The input buffer grows with the bytes that arrive, within the bound of the
// message's type, never with what a header announces.
TEST(HostilePeer, QueryRepliesOutsideTheirBoundsEndTheConnection)
{
    struct Case
    {
        const char* name;
        Bytes reply;
        const char* error;
    };
    const Case cases[] = {
        {"notice announcing 2 GB", Announced('N', 0x7FFFFFF0, "SNOTICE"),
         "lost synchronization with server: got message type \"N\", length 2147483632\n"},
        {"error over its bound", Announced('E', 16 * 1024 * 1024 + 5),
         "lost synchronization with server: got message type \"E\", length 16777221\n"},
        {"row description over its bound", Announced('T', 16 * 1024 * 1024 + 5),
         "lost synchronization with server: got message type \"T\", length 16777221\n"},
        {"write-file message over one load buffer and its name", Announced('O', 32 * 1024 * 1024 + 65536 + 1),
         "lost synchronization with server: got message type \"O\", length 33619969\n"},
        {"data row announcing 2 GB, then the server leaves", Announced('D', 0x7FFFFF00, Bytes(100, 'd')),
         "server closed the connection unexpectedly\n"
         "\tThis probably means the server terminated abnormally\n"
         "\tbefore or while processing the request.\n"},
    };
    for (const Case& c : cases)
    {
        PeerConnection pc;
        pc.peer.expect(Query("q")).send(c.reply).closeConnection();
        Result res(PQexec(pc.conn, "q"));
        EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR) << c.name;
        EXPECT_STREQ(PQresultErrorMessage(res), c.error) << c.name;
        EXPECT_EQ(pc.conn->status, CONN_PHASE_BAD) << c.name;
        EXPECT_LE(pc.conn->inputBufferSize, kModestBuffer) << c.name;
        EXPECT_EQ(pc.peer.finish(), "") << c.name;
    }
}

// What arrives behind ready-for-query while nothing is owed is reported as a
// notice; the next call must not wait for an answer that never comes.
TEST(HostilePeer, MalformedMessagesBehindReadyForQueryAreNoticesAndNothingWaits)
{
    struct Case
    {
        const char* name;
        Bytes afterCompletion;
        char type;
    };
    const Case cases[] = {
        {"parameter status without its terminator", ReadyForQuery() + WireMessage('S').raw("TimeZone"), 'S'},
        {"notice field without its end", ReadyForQuery() + WireMessage('N').byte('S').raw("NOTICE"), 'N'},
        {"error field without its end", ReadyForQuery() + WireMessage('E').byte('S').raw("ERROR"), 'E'},
        {"ready-for-query with a stray byte", WireMessage('Z').raw("I!"), 'Z'},
    };
    for (const Case& c : cases)
    {
        PeerConnection pc;
        pc.peer.expect(Query("q"))
            .send(CommandComplete("SET") + c.afterCompletion)
            .expect(Query("q2"))
            .send(CommandComplete("SET") + ReadyForQuery());
        Result first(PQexec(pc.conn, "q"));
        EXPECT_EQ(PQresultStatus(first), PGRES_COMMAND_OK) << c.name;
        EXPECT_EQ(PQgetResult(pc.conn), nullptr) << c.name;
        ASSERT_EQ(pc.notices.size(), 1u) << c.name;
        EXPECT_EQ(pc.notices[0],
                  "message contents do not agree with length in message type \"" + std::string(1, c.type) + "\"\n")
            << c.name;
        Result second(PQexec(pc.conn, "q2"));
        EXPECT_EQ(PQresultStatus(second), PGRES_COMMAND_OK) << c.name;
        EXPECT_EQ(pc.peer.finish(), "") << c.name;
    }
}

// A result the server leaves unfinished when it says it is ready becomes an
// error: nothing is dropped unseen (or unfreed), and the next command runs.
TEST(HostilePeer, ResultsLeftUnfinishedAtReadyForQueryBecomeErrors)
{
    const Bytes copyIn = WireMessage('G').byte(0).int16(0);
    struct Case
    {
        const char* name;
        Bytes reply;
    };
    const Case cases[] = {
        {"copy-in start", copyIn + ReadyForQuery()},
        {"two copy-in starts", copyIn + copyIn + ReadyForQuery()},
        {"rows without command completion", TextColumns(1) + DataRow({"1"}) + ReadyForQuery()},
        {"parameter description", WireMessage('t').int16(0) + ReadyForQuery()},
    };
    for (const Case& c : cases)
    {
        PeerConnection pc;
        Result res = Exec(pc, "q", c.reply);
        EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR) << c.name;
        EXPECT_STREQ(PQresultErrorMessage(res), "server ended the command before its result was complete\n")
            << c.name;
        EXPECT_EQ(PQgetResult(pc.conn), nullptr) << c.name;
        Result next = Exec(pc, "q2", CommandComplete("SET") + ReadyForQuery());
        EXPECT_EQ(PQresultStatus(next), PGRES_COMMAND_OK) << c.name;
        EXPECT_EQ(pc.peer.finish(), "") << c.name;
    }
}

// A part lent back for its next rows always comes back as a result, so that
// its lender never keeps a pointer the connection has taken.
TEST(HostilePeer, LentPartEndedByReadyForQueryComesBackAsAnError)
{
    PeerConnection pc;
    pc.conn->clientType = CLIENT_TYPE_ROW_LIMITED;
    pc.peer.expect(Query("q")).send(TextColumns(1) + DataRow({"1"}) + ReadyForQuery());
    Result part(PQexecLargeFirst(pc.conn, "q", nullptr, 1));
    ASSERT_EQ(PQresultStatus(part), PGRES_PARTIAL_RESULT);
    PQclearTuples(part);
    Result next(PQexecLargeFirst(pc.conn, nullptr, part.release(), 1));
    EXPECT_EQ(PQresultStatus(next), PGRES_FATAL_ERROR);
    EXPECT_STREQ(PQresultErrorMessage(next), "server ended the command before its result was complete\n");
    EXPECT_EQ(PQgetResult(pc.conn), nullptr);
    EXPECT_EQ(pc.peer.finish(), "");
}

// Once the server has left, a part lent back is refused: it stays the
// lender's, who frees it once, and the connection keeps no pointer to it.
TEST(HostilePeer, LentPartIsRefusedOnceTheServerHasLeft)
{
    PeerConnection pc;
    pc.conn->clientType = CLIENT_TYPE_ROW_LIMITED;
    pc.peer.expect(Query("q")).send(TextColumns(1) + DataRow({"1"}) + DataRow({"2"})).closeConnection();
    Result part(PQexecLargeFirst(pc.conn, "q", nullptr, 1));
    ASSERT_EQ(PQresultStatus(part), PGRES_PARTIAL_RESULT);
    ASSERT_TRUE(pc.peer.waitIdle());
    while (PQconsumeInput(pc.conn) == 1)
    {
        // up to the end of the stream
    }
    ASSERT_EQ(pc.conn->status, CONN_PHASE_BAD);
    PQclearTuples(part);
    EXPECT_EQ(PQexecLargeFirst(pc.conn, nullptr, part.res, 1), nullptr);
    EXPECT_STREQ(PQerrorMessage(pc.conn), "no connection to the server\n");
    EXPECT_EQ(pc.conn->result, nullptr);
    EXPECT_EQ(pc.peer.finish(), "");
}
