/*
 * Exercises the byte-level input and output of a connection: integer and string encoding, buffer
 * growth, sending, reading, the dead check and timed waits. Tests build a PeerConn, whose other
 * end they control, and hand over input either straight into the input buffer with receive() or
 * through the socket with send() and pqReadData(). On the input side inputStart marks the first
 * unconsumed message, inputCursor the next byte to parse and inputEnd the end of the received
 * bytes. On the output side a message is opened with pqPutMsgStart(), filled, closed with
 * pqPutMsgEnd() and pushed out with pqFlush().
 */
#include "ConnTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

using conntest::PeerConn;

namespace
{
// The send and the read tests compare against this same text, so both paths must report a vanished
// server in exactly these words.
const std::string kServerClosed =
    "server closed the connection unexpectedly\n"
    "\tThis probably means the server terminated abnormally\n"
    "\tbefore or while processing the request.\n";

// Puts bytes into the input buffer as if they had been received.
void receive(pg_conn* conn, const std::string& bytes)
{
    // Space is asked for as an end offset, not as a number of extra bytes: with inputEnd at 4 and
    // 3 new bytes the argument is 7. The call may also move unconsumed bytes to the front and
    // lower inputEnd, so the copy must read inputEnd afresh. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(pqCheckInBufferSpace(conn->inputEnd + static_cast<int>(bytes.size()), conn), 0);
    memcpy(conn->inputBuffer + conn->inputEnd, bytes.data(), bytes.size());
    conn->inputEnd += static_cast<int>(bytes.size());
}

std::string outputBytes(const pg_conn* conn)
{
    // The explicit count keeps zero bytes inside the messages. Blocks that were already sent are
    // no longer included.
    return std::string(conn->outputBuffer, conn->outputCount);
}

// SIGPIPE at its default action (ending the process) and unblocked.
class DefaultSigpipe
{
public:
    // The action is set for the whole process, the mask only for the calling thread. While the
    // guard lives, a SIGPIPE raised on this thread ends the test program, which makes a stray
    // signal impossible to miss.
    DefaultSigpipe()
    {
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &dfl, &saved_);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_UNBLOCK, &set, &savedMask_);
    }
    ~DefaultSigpipe()
    {
        pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
        sigaction(SIGPIPE, &saved_, nullptr);
    }

private:
    // Both hold the state found by the constructor. The mask belongs to a thread, so the guard has
    // to be destroyed on the thread that created it.
    struct sigaction saved_;
    sigset_t savedMask_;
};

// One pqGetInt() call: the bytes on the wire, the width asked for and the int that must come out.
struct IntCase
{
    std::string bytes;
    size_t size;
    int expected;
};
} // namespace

TEST(WireIntegers, GetIntDecodesBigEndianAtTheEdges)
{
    // Literals with a zero byte need the explicit length, or the string would end at that byte.
    // Two-byte values are widened without a sign, so 80 00 gives 32768, while four bytes fill the
    // whole int and FF FF FF FF gives -1.
    const IntCase cases[] = {
        {std::string("\x00\x00", 2), 2, 0},
        {"\xFF\xFF", 2, 65535},
        {std::string("\x80\x00", 2), 2, 32768},
        {std::string("\x01\x02", 2), 2, 0x0102},
        {"\xFF\xFF\xFF\xFF", 4, -1},
        {"\x7F\xFF\xFF\xFF", 4, INT_MAX},
        {std::string("\x80\x00\x00\x00", 4), 4, INT_MIN},
        {std::string("\x00\x00\x01\x00", 4), 4, 256},
    };
    for (const IntCase& c : cases)
    {
        PeerConn p;
        receive(p.conn, c.bytes);
        // A start value that no case expects, so a call that reports success without storing
        // anything is caught.
        int value = 12345;
        EXPECT_EQ(pqGetInt(&value, c.size, p.conn), 0) << c.expected;
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(p.conn->inputCursor, static_cast<int>(c.size));
    }
}

TEST(WireIntegers, GetInt64TakesHighWordFirst)
{
    // The second case has 1 in the first word and 0 in the second, giving 1 << 32; with the words
    // swapped it would give 1. The third catches a low word that is sign-extended, which would
    // turn the result into all ones.
    const std::pair<std::string, uint64_t> cases[] = {
        {"\x01\x02\x03\x04\x05\x06\x07\x08", 0x0102030405060708ULL},
        {std::string("\x00\x00\x00\x01\x00\x00\x00\x00", 8), 1ULL << 32},
        {std::string("\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 8), 0xFFFFFFFFULL},
        {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", ~0ULL},
    };
    for (const auto& [bytes, expected] : cases)
    {
        PeerConn p;
        receive(p.conn, bytes);
        uint64_t value = 0;
        EXPECT_EQ(pqGetInt64(&value, p.conn), 0);
        EXPECT_EQ(value, expected);
    }
}

TEST(WireIntegers, PutRoundTripsThroughGet)
{
    PeerConn p;
    ASSERT_EQ(pqPutMsgStart('x', p.conn), 0);
    ASSERT_EQ(pqPutInt(0xFFFF, 2, p.conn), 0);
    ASSERT_EQ(pqPutInt(-1, 4, p.conn), 0);
    ASSERT_EQ(pqPutInt(INT_MIN, 4, p.conn), 0);
    ASSERT_EQ(pqPutInt64(0x0102030405060708ULL, p.conn), 0);
    ASSERT_EQ(pqPutMsgEnd(p.conn), 0);

    const std::string out = outputBytes(p.conn);
    // The body starts at offset 5, after the type byte and the four-byte length. The 2-byte 0xFFFF
    // and the 4-byte -1 make six FF bytes there, INT_MIN takes offsets 11 to 14, and the 64-bit
    // value starts at 15.
    EXPECT_EQ(out.substr(5, 6), "\xFF\xFF\xFF\xFF\xFF\xFF");
    EXPECT_EQ(out.substr(15), "\x01\x02\x03\x04\x05\x06\x07\x08");

    receive(p.conn, out.substr(5));
    int v16 = 0, v32 = 0, vmin = 0;
    uint64_t v64 = 0;
    EXPECT_EQ(pqGetInt(&v16, 2, p.conn), 0);
    EXPECT_EQ(pqGetInt(&v32, 4, p.conn), 0);
    EXPECT_EQ(pqGetInt(&vmin, 4, p.conn), 0);
    EXPECT_EQ(pqGetInt64(&v64, p.conn), 0);
    EXPECT_EQ(v16, 0xFFFF);
    EXPECT_EQ(v32, -1);
    EXPECT_EQ(vmin, INT_MIN);
    EXPECT_EQ(v64, 0x0102030405060708ULL);
}

namespace
{
// The receiver argument is the test's vector. Storing a std::string copies the text, so the record
// does not depend on how long the result lives.
void recordNotice(void* arg, const pg_result* res)
{
    static_cast<std::vector<std::string>*>(arg)->push_back(PQresultErrorMessage(res));
}
} // namespace

TEST(WireIntegers, UnsupportedSizesAreRefusedWithANotice)
{
    PeerConn p;
    std::vector<std::string> notices;
    PQsetNoticeReceiver(p.conn, recordNotice, &notices);
    receive(p.conn, "\x01\x02\x03\x04\x05\x06\x07\x08");
    int value = 7;
    EXPECT_EQ(pqGetInt(&value, 8, p.conn), -1);
    EXPECT_EQ(pqGetInt(&value, 1, p.conn), -1);
    // A refused read must leave both the target and the cursor as they were.
    EXPECT_EQ(value, 7);
    EXPECT_EQ(p.conn->inputCursor, 0);
    ASSERT_EQ(pqPutMsgStart('x', p.conn), 0);
    EXPECT_EQ(pqPutInt(1, 8, p.conn), -1);
    // Opening the message reserved 5 bytes for type and length, so an end of 5 shows that the
    // refused put appended nothing.
    EXPECT_EQ(p.conn->messageEnd, 5);
    EXPECT_EQ(notices, (std::vector<std::string>{"integer of size 8 not supported by pqGetInt\n",
                                                 "integer of size 1 not supported by pqGetInt\n",
                                                 "integer of size 8 not supported by pqPutInt\n"}));
}

TEST(Getters, ShortInputFailsWithoutMovingTheCursor)
{
    PeerConn p;
    char c;
    EXPECT_EQ(pqGetc(&c, p.conn), -1);
    receive(p.conn, "\x01");
    int v;
    uint64_t v64;
    char buf[4];
    // One buffered byte is too few for the wider reads, and pqGets() finds no terminating zero.
    // The pqGetc() at the end proves that the byte is still there after all these failures.
    EXPECT_EQ(pqGetInt(&v, 2, p.conn), -1);
    EXPECT_EQ(pqGetInt(&v, 4, p.conn), -1);
    EXPECT_EQ(pqGetInt64(&v64, p.conn), -1);
    EXPECT_EQ(pqGetnchar(buf, 2, p.conn), -1);
    EXPECT_EQ(pqGets(&p.conn->workBuffer, p.conn), -1);
    EXPECT_EQ(p.conn->inputCursor, 0);
    EXPECT_EQ(pqGetc(&c, p.conn), 0);
    EXPECT_EQ(c, '\x01');
}

TEST(Putters, LengthWordCountsItselfAndBodyNotTypeByte)
{
    PeerConn p;
    ASSERT_EQ(pqPutMsgStart('Q', p.conn), 0);
    ASSERT_EQ(pqPutnchar("abcde", 5, p.conn), 0);
    ASSERT_EQ(pqPutMsgEnd(p.conn), 0);
    // A type of 0 leaves out the type byte, so this message begins directly with its length word.
    ASSERT_EQ(pqPutMsgStart(0, p.conn), 0);
    ASSERT_EQ(pqPuts("abc", p.conn), 0);
    ASSERT_EQ(pqPutMsgEnd(p.conn), 0);

    // The first length is 4 + 5 = 9 and, with its type byte, the message takes 10 bytes. The
    // second is 4 + 3 + 1 = 8, counting the zero that pqPuts() adds, and takes 8 bytes, which
    // makes 18.
    EXPECT_EQ(outputBytes(p.conn), std::string("Q\x00\x00\x00\x09"
                                               "abcde"
                                               "\x00\x00\x00\x08"
                                               "abc\x00",
                                               18));
}

TEST(Putters, OversizedAppendIsRefusedWithoutOverflow)
{
    PeerConn p;
    ASSERT_EQ(pqPutMsgStart('d', p.conn), 0);
    // The header already takes 5 bytes, so the end offset 5 + INT_MAX does not fit in an int. The
    // refusal has to come before any copying, because the source is nowhere near that long.
    EXPECT_EQ(pqPutnchar("", static_cast<size_t>(INT_MAX), p.conn), -1);
    EXPECT_EQ(p.error(), "cannot allocate memory for output buffer\n");
    EXPECT_EQ(p.conn->outputBufferSize, 16384);
}

TEST(Buffers, GrowByDoublingAndKeepContents)
{
    PeerConn p;
    receive(p.conn, "keep");
    // 131072 is the first doubling of 16384 that holds 100000 bytes.
    ASSERT_EQ(pqCheckInBufferSpace(100000, p.conn), 0);
    EXPECT_EQ(p.conn->inputBufferSize, 131072);
    EXPECT_EQ(std::string(p.conn->inputBuffer, 4), "keep");
    // One byte more than 16384 is enough to force a doubling, while the smaller request that
    // follows must not shrink the buffer.
    ASSERT_EQ(pqCheckOutBufferSpace(16385, p.conn), 0);
    EXPECT_EQ(p.conn->outputBufferSize, 32768);
    ASSERT_EQ(pqCheckOutBufferSpace(100, p.conn), 0);
    EXPECT_EQ(p.conn->outputBufferSize, 32768);
}

TEST(Buffers, ConsumedBytesMakeRoomBeforeTheInputBufferGrows)
{
    PeerConn p;
    const int size = p.conn->inputBufferSize;
    // The ten bytes of "unconsumed" end exactly at the buffer's end, so there is no free space
    // left behind them.
    receive(p.conn, std::string(size - 10, 'x') + "unconsumed");
    p.conn->inputStart = p.conn->inputCursor = size - 10;

    // room for a 100-byte message that starts at the cursor
    ASSERT_EQ(pqCheckInBufferSpace(p.conn->inputCursor + 100, p.conn), 0);
    // The requested end was size + 90, which lies beyond the buffer. Once the ten live bytes move
    // to the front, offset 100 is enough, so the size must not change.
    EXPECT_EQ(p.conn->inputBufferSize, size);
    EXPECT_EQ(std::string(p.conn->inputBuffer, p.conn->inputEnd), "unconsumed");
    EXPECT_EQ(p.conn->inputStart + p.conn->inputCursor, 0);
}

// The first message has length 8: the length word, "ab" with its zero and an empty string. The
// second announces 15, which is 4 + 5 + 6 for "name" and "value" with their zeros, but only "na"
// comes with the first read.
TEST(Gets, MessageArrivingInPiecesIsParsedAgainFromItsStart)
{
    PeerConn p;
    // A complete first message, then the start of a second one.
    p.send(std::string("S\x00\x00\x00\x08"
                       "ab\x00\x00"
                       "S\x00\x00\x00\x0f"
                       "na",
                       16));
    ASSERT_EQ(pqReadData(p.conn), 1);

    char type;
    int length = 0;
    ASSERT_EQ(pqGetc(&type, p.conn), 0);
    ASSERT_EQ(pqGetInt(&length, 4, p.conn), 0);
    ASSERT_EQ(pqGets(&p.conn->workBuffer, p.conn), 0);
    ASSERT_EQ(pqGets(&p.conn->workBuffer, p.conn), 0);
    // Moving inputStart up is what declares the first message consumed and lets its space be
    // reused.
    p.conn->inputStart = p.conn->inputCursor;

    // The second message is incomplete: the reader gives up and rewinds.
    ASSERT_EQ(pqGetc(&type, p.conn), 0);
    ASSERT_EQ(pqGetInt(&length, 4, p.conn), 0);
    EXPECT_EQ(pqGets(&p.conn->workBuffer, p.conn), -1);
    // Type and length were already read, so the cursor must return to the start of the message, or
    // the next attempt would take string bytes for a header.
    p.conn->inputCursor = p.conn->inputStart;

    p.send(std::string("me\x00value\x00", 10));
    ASSERT_EQ(pqReadData(p.conn), 1);
    // The unconsumed message moved to the front of the buffer.
    EXPECT_EQ(p.conn->inputStart, 0);
    EXPECT_EQ(p.conn->inputCursor, 0);
    ASSERT_EQ(pqGetc(&type, p.conn), 0);
    ASSERT_EQ(pqGetInt(&length, 4, p.conn), 0);
    ASSERT_EQ(pqGets(&p.conn->workBuffer, p.conn), 0);
    EXPECT_STREQ(p.conn->workBuffer.data, "name");
    ASSERT_EQ(pqGets(&p.conn->workBuffer, p.conn), 0);
    EXPECT_STREQ(p.conn->workBuffer.data, "value");
    // The length leaves out the type byte, so a message that starts at 0 ends at 15 + 1 = 16.
    EXPECT_EQ(p.conn->inputCursor, length + 1);
}

TEST(Send, FullBlocksGoAtMessageEndAndTheRestAtFlush)
{
    PeerConn p;
    // With the 5 header bytes the message has 20000 bytes. One block of 16384 goes out when the
    // message ends, and 3616 stay until the flush.
    const std::string body(19995, 'b');
    ASSERT_EQ(pqPutMsgStart('d', p.conn), 0);
    ASSERT_EQ(pqPutnchar(body.data(), body.size(), p.conn), 0);
    ASSERT_EQ(pqPutMsgEnd(p.conn), 0);

    EXPECT_EQ(p.conn->outputCount, 3616);
    std::string got = p.drain();
    EXPECT_EQ(got.size(), 16384u);

    ASSERT_EQ(pqFlush(p.conn), 0);
    EXPECT_EQ(p.conn->outputCount, 0);
    got += p.drain();
    ASSERT_EQ(got.size(), 20000u);
    // The length word is 19995 + 4 = 19999, or 0x4E1F.
    EXPECT_EQ(got.substr(0, 5), std::string("d\x00\x00\x4e\x1f", 5));
    EXPECT_TRUE(got.substr(5) == body);
}

TEST(Send, LargeMessageToSlowReaderCompletes)
{
    PeerConn p;
    // On a non-blocking socket a write into a full socket buffer returns at once, so the library
    // itself has to wait and retry while the reader makes room.
    ASSERT_TRUE(pg_set_noblock(p.conn->socket));
    const std::string body(1 << 20, 'z');

    std::string received;
    // Only this thread touches `received` until it is joined. The 10000 ms limit applies to each
    // poll, not to the whole transfer.
    std::thread reader([&] {
        char buf[4096];
        pollfd pfd = {p.peer, POLLIN, 0};
        while (received.size() < body.size() + 5 && poll(&pfd, 1, 10000) > 0)
        {
            const ssize_t n = read(p.peer, buf, sizeof(buf));
            if (n <= 0)
                break;
            received.append(buf, static_cast<size_t>(n));
        }
        // A reader that gave up ends the writer's wait with a closed socket.
        shutdown(p.peer, SHUT_RDWR);
    });

    ASSERT_EQ(pqPutMsgStart('d', p.conn), 0);
    ASSERT_EQ(pqPutnchar(body.data(), body.size(), p.conn), 0);
    // Both results are kept and checked after join(), when the reader is done and `received` may
    // be read here.
    const int endRc = pqPutMsgEnd(p.conn);
    const int flushRc = pqFlush(p.conn);
    reader.join();

    EXPECT_EQ(endRc, 0);
    EXPECT_EQ(flushRc, 0);
    ASSERT_EQ(received.size(), body.size() + 5);
    EXPECT_TRUE(received.substr(5) == body);
}

TEST(Send, ClosedPeerDiscardsOutputKeepsSocketAndRaisesNoSignal)
{
    // Declared before the connection, so it is destroyed after it and also covers the connection's
    // teardown.
    DefaultSigpipe sigpipe;
    PeerConn p;
    p.closePeer();
    ASSERT_EQ(pqPutMsgStart('Q', p.conn), 0);
    ASSERT_EQ(pqPuts("select 1", p.conn), 0);
    ASSERT_EQ(pqPutMsgEnd(p.conn), 0);

    EXPECT_EQ(pqFlush(p.conn), -1);
    EXPECT_EQ(p.error(), kServerClosed);
    // The unsent bytes are dropped, but the socket stays open, unlike after a failed pqReadData()
    // on an established connection.
    EXPECT_EQ(p.conn->outputCount, 0);
    EXPECT_GE(p.conn->socket, 0);
}

TEST(Send, WithoutSocketFails)
{
    PeerConn p;
    close(p.conn->socket);
    p.conn->socket = -1;
    ASSERT_EQ(pqPutMsgStart('Q', p.conn), 0);
    // Ending a message this small only buffers it, so the absent socket goes unnoticed until the
    // flush.
    ASSERT_EQ(pqPutMsgEnd(p.conn), 0);
    EXPECT_EQ(pqFlush(p.conn), -1);
    EXPECT_EQ(p.error(), "connection not open\n");
    EXPECT_EQ(pqReadData(p.conn), -1);
    EXPECT_EQ(p.error(), "connection not open\n");
}

TEST(Read, NothingAvailableOnNonBlockingSocketGivesZero)
{
    PeerConn p;
    ASSERT_TRUE(pg_set_noblock(p.conn->socket));
    // The three results are told apart here and below: 0 for nothing available yet, 1 for new
    // data, -1 for a failure.
    EXPECT_EQ(pqReadData(p.conn), 0);
    p.send("abc");
    EXPECT_EQ(pqReadData(p.conn), 1);
    EXPECT_EQ(p.conn->inputEnd, 3);
}

TEST(Read, LongMessageGrowsTheBufferAndArrivesWhole)
{
    PeerConn p;
    ASSERT_TRUE(pg_set_noblock(p.conn->socket));
    std::string big(100000, 'm');
    // A different last byte shows whether the tail arrived in its place.
    big[99999] = 'e';
    p.send(big);
    // The data may take several reads, each of which must make progress; the limit of 10 keeps a
    // failure from looping forever.
    for (int i = 0; i < 10 && p.conn->inputEnd < 100000; ++i)
        ASSERT_EQ(pqReadData(p.conn), 1);
    ASSERT_EQ(p.conn->inputEnd, 100000);
    EXPECT_TRUE(std::string(p.conn->inputBuffer, 100000) == big);
    EXPECT_EQ(pqReadData(p.conn), 0);
}

TEST(Read, ServerGoneClosesTheConnectionOutsideAuthentication)
{
    PeerConn p;
    p.conn->status = CONN_PHASE_OK;
    p.closePeer();
    // An orderly close makes a read return 0 without setting errno. A stale EAGAIN must therefore
    // not be mistaken for "no data yet".
    errno = EAGAIN;  // whatever an earlier call left behind
    EXPECT_EQ(pqReadData(p.conn), -1);
    EXPECT_EQ(p.error(), kServerClosed);
    EXPECT_EQ(p.conn->status, CONN_PHASE_BAD);
    EXPECT_EQ(p.conn->socket, -1);
}

TEST(Read, ServerGoneDuringAuthenticationKeepsSocketButReportsWhy)
{
    PeerConn p;
    p.conn->status = CONN_PHASE_STARTUP_SENT;
    p.closePeer();
    errno = EINTR;
    EXPECT_EQ(pqReadData(p.conn), -1);
    EXPECT_EQ(p.error(), kServerClosed);
    // Same end of stream as in the test above, but with the startup status both the status and the
    // socket must survive.
    EXPECT_EQ(p.conn->status, CONN_PHASE_STARTUP_SENT);
    EXPECT_GE(p.conn->socket, 0);
}

TEST(Read, DataBeforeCloseIsDeliveredFirst)
{
    PeerConn p;
    p.conn->status = CONN_PHASE_OK;
    p.send("Z");
    p.closePeer();
    // The close is already pending here, yet the buffered byte has to be reported before the end
    // of the stream.
    EXPECT_EQ(pqReadData(p.conn), 1);
    EXPECT_EQ(p.conn->inputEnd, 1);
    EXPECT_EQ(pqReadData(p.conn), -1);
    EXPECT_EQ(p.conn->status, CONN_PHASE_BAD);
}

// The dead check only looks: bytes the server sent stay for the protocol, and only the end of the
// stream behind them (or a connection already bad) counts.
TEST(Dead, OnlyTheServersEndOfStreamOrABadConnectionCounts)
{
    struct Case
    {
        const char* name;
        std::string sent;
        bool peerClosed;
        int dead;
    };
    const Case cases[] = {
        {"idle", "", false, 0},
        {"bytes waiting", "N a notice", false, 0},
        {"closed", "", true, 1},
        {"closed behind a last error", "E a FATAL error", true, 1},
    };
    for (const Case& c : cases)
    {
        PeerConn p;
        ASSERT_TRUE(pg_set_noblock(p.conn->socket));
        p.conn->status = CONN_PHASE_OK;
        p.send(c.sent);
        if (c.peerClosed)
            p.closePeer();
        EXPECT_EQ(PQconnectionDead(p.conn), c.dead) << c.name;
        // Even a positive answer leaves the status alone, since the check reports and does not
        // close.
        EXPECT_EQ(p.conn->status, CONN_PHASE_OK) << c.name;
        // The result differs between the cases and is ignored. What counts is that inputEnd
        // matches the bytes sent, which shows that the check consumed none of them.
        pqReadData(p.conn);
        EXPECT_EQ(p.conn->inputEnd, static_cast<int>(c.sent.size())) << c.name;
    }
    // Its status is not set to CONN_PHASE_OK as in the loop, and that alone makes it count as
    // dead, although its peer is still there.
    PeerConn notConnected;
    EXPECT_EQ(PQconnectionDead(notConnected.conn), 1);
    EXPECT_EQ(PQconnectionDead(nullptr), 1);
}

TEST(Wait, PassedDeadlinePollsOnceAndReportsTimeout)
{
    PeerConn p;
    // The deadline lies 5 seconds in the past, yet the socket is still polled once: an idle socket
    // gives a timeout, while a writable one, or a readable one after the send, succeeds.
    EXPECT_EQ(pqWaitTimed(1, 0, p.conn, time(nullptr) - 5), -1);
    EXPECT_EQ(p.error(), "timeout expired\n");
    EXPECT_EQ(pqWaitTimed(0, 1, p.conn, time(nullptr) - 5), 0);
    p.send("x");
    EXPECT_EQ(pqWaitTimed(1, 0, p.conn, time(nullptr) - 5), 0);
    EXPECT_EQ(pqReadReady(p.conn), 1);
}

TEST(Wait, SocketCheckEdges)
{
    EXPECT_EQ(pqSocketCheck(nullptr, 1, 0, -1), -1);
    PeerConn p;
    // With neither reading nor writing asked for there is nothing to wait for, and the call must
    // return 0 at once.
    EXPECT_EQ(pqSocketPoll(p.conn->socket, 0, 0, -1), 0);
    close(p.conn->socket);
    p.conn->socket = -1;
    EXPECT_EQ(pqSocketCheck(p.conn, 1, 0, -1), -1);
    EXPECT_EQ(p.error(), "socket not open\n");
}
