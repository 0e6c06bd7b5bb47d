#include "PeerConnection.h"

#include <gtest/gtest.h>

#include <functional>
#include <linux/sockios.h>
#include <sys/ioctl.h>

using namespace libpqtest;

namespace
{
// Bytes the client wrote that have not left its socket for the peer (which holds and reads none).
int UnreadByPeer(const pg_conn* conn)
{
    int pending = -1;
    return ioctl(conn->socket, SIOCOUTQ, &pending) == 0 ? pending : -1;
}

Bytes Close(const std::string& name) { return WireMessage('C').byte('S').str(name); }

Bytes ExtendedExecution(const Bytes& bind)
{
    return bind + WireMessage('D').byte('P').str("") + WireMessage('E').str("").int32(0) + Sync();
}

// Answers of a prepared SET without parameters, preceded by the close's close-complete.
Bytes CloseCompleteThenSet() { return WireMessage('3') + WireMessage('2') + WireMessage('n') + CommandComplete("SET") + ReadyForQuery(); }

void ExpectSet(pg_conn* conn, pg_result* res)
{
    EXPECT_EQ(PQresultStatus(res), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    EXPECT_STREQ(PQcmdStatus(res), "SET");
    PQclear(res);
    EXPECT_EQ(PQgetNextResult(conn, NULL), nullptr);
}

struct NextExchange
{
    const char* name;
    Bytes sent;   // what follows the close on the wire
    Bytes answer; // the server's reply
    std::function<void(PeerConnection&)> run;
};

std::vector<NextExchange> NextExchanges()
{
    const std::string big(20000, 'v'); // beyond the block the output buffer sends on its own
    const uint64_t text[] = {9};
    return {
        {"simple query", Query("SET a TO 1"), WireMessage('3') + CommandComplete("SET") + ReadyForQuery(),
         [](PeerConnection& pc) { ExpectSet(pc.conn, PQexec(pc.conn, "SET a TO 1")); }},
        {"prepare", WireMessage('P').str("plan_8").str("SELECT 1").int16(0) + Sync(),
         WireMessage('3') + WireMessage('1') + ReadyForQuery(),
         [](PeerConnection& pc)
         {
             pg_result* res = PQprepare(pc.conn, "plan_8", "SELECT 1", 0, NULL);
             EXPECT_EQ(PQresultStatus(res), PGRES_COMMAND_OK) << pc.error();
             PQclear(res);
         }},
        {"prepared execution",
         ExtendedExecution(WireMessage('B').str("").str("s").int16(0).int16(0).int16(1).int16(0)),
         CloseCompleteThenSet(),
         [text](PeerConnection& pc)
         {
             ExpectSet(pc.conn, PQexecPreparedLargeWithTypesFirst(pc.conn, "s", 0, text, NULL, NULL, NULL, NULL,
                                                                  NULL, 0, NULL, UINT64_MAX));
         }},
        {"execution larger than a send block",
         ExtendedExecution(WireMessage('B').str("").str("s").int16(0).int16(1).int32(9).int32(20000).raw(big)
                               .int16(1).int16(0)),
         CloseCompleteThenSet(),
         [text, big](PeerConnection& pc)
         {
             const char* values[] = {big.c_str()};
             const int lengths[] = {static_cast<int>(big.size())};
             ExpectSet(pc.conn, PQexecPreparedLargeWithTypesFirst(pc.conn, "s", 1, text, values, lengths, NULL,
                                                                  NULL, NULL, 0, NULL, UINT64_MAX));
         }},
        {"client error report", WireMessage('e').str("Loader.cpp").int32(7).str("Load").str("gone"), "",
         [](PeerConnection& pc) { EXPECT_EQ(PQsendErrorMsg(pc.conn, "Loader.cpp", 7, "Load", "gone"), 0); }},
        {"terminate", WireMessage('X'), "",
         [](PeerConnection& pc)
         {
             PQfinish(pc.conn);
             pc.conn = NULL;
         }},
    };
}
} // namespace

// The close of a replaced plan waits for the next message the client sends and travels with it,
// ahead of it; its close-complete arrives among that exchange's answers and is passed over.
TEST(QueuedClose, LeavesWithTheNextExchangeAheadOfIt)
{
    for (const NextExchange& next : NextExchanges())
    {
        SCOPED_TRACE(next.name);
        PeerConnection pc;
        pc.peer.hold().expect(Close("plan_7") + next.sent);
        if (!next.answer.empty())
        {
            pc.peer.send(next.answer);
        }

        ASSERT_EQ(PQsendClosePrepared(pc.conn, "plan_7"), 1);
        EXPECT_EQ(UnreadByPeer(pc.conn), 0);
        pc.peer.resume();
        next.run(pc);
        EXPECT_EQ(pc.peer.finish(), "");
    }
}

TEST(QueuedClose, LostConnectionFailsTheNextCommandWithTheReason)
{
    PeerConnection pc;
    pc.peer.closeConnection();
    ASSERT_TRUE(pc.peer.waitIdle());
    ASSERT_EQ(PQsendClosePrepared(pc.conn, "plan_7"), 1);
    Result res(PQexec(pc.conn, "SELECT 1"));
    EXPECT_NE(PQresultStatus(res), PGRES_TUPLES_OK);
    EXPECT_NE(pc.error(), "");
    EXPECT_EQ(pc.conn->asyncStatus, ASYNC_STATUS_IDLE);
}
