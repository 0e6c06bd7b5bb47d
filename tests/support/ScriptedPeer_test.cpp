/*
 * Tests the message builder against hand-written bytes, then the scripted peer against a client
 * played by the test itself. Each peer case queues steps, acts on the client's descriptor and
 * checks the text from finish, which is empty for a passed script.
 */
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

using testsupport::Bytes;
using testsupport::ScriptedPeer;
using testsupport::WireMessage;

namespace
{
// Blocks until count bytes have come, and returns fewer when the peer closes or recv fails.
Bytes ReadAvailable(int fd, size_t count)
{
    Bytes out;
    char buffer[256];
    while (out.size() < count)
    {
        const ssize_t n = recv(fd, buffer, std::min(sizeof buffer, count - out.size()), 0);
        if (n <= 0)
        {
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

void WriteAll(int fd, const Bytes& bytes)
{
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}
} // namespace

TEST(WireMessage, FramesTypedAndUntypedMessagesBigEndian)
{
    // The length is 7: four for itself, two letters and the terminator. The literal is split
    // because a and b would otherwise be read as more hex digits, and its size is given because it
    // contains zero bytes.
    EXPECT_EQ(WireMessage('Q').str("ab").bytes(), Bytes("Q\0\0\0\x07" "ab\0", 8));
    EXPECT_EQ(WireMessage(0).int32(0x01020304).bytes(), Bytes("\0\0\0\x08\x01\x02\x03\x04", 8));
    EXPECT_EQ(WireMessage('D').int16(-1).int64(0x0102030405060708).bytes(),
              Bytes("D\0\0\0\x0E\xFF\xFF\x01\x02\x03\x04\x05\x06\x07\x08", 15));
    // The true length would be 5; the override changes the field but not the body.
    EXPECT_EQ(WireMessage('Z').byte('I').lengthOverride(3).bytes(), Bytes("Z\0\0\0\x03I", 6));
}

TEST(ScriptedPeer, ExchangesScriptedBytesAndReportsSuccess)
{
    ScriptedPeer peer;
    const int fd = peer.releaseClientSocket();
    peer.send(WireMessage('Z').byte('I')).expect(WireMessage('Q').str("x")).expectMessageOfType('S');

    EXPECT_EQ(ReadAvailable(fd, 6), WireMessage('Z').byte('I').bytes());
    WriteAll(fd, WireMessage('Q').str("x"));
    WriteAll(fd, WireMessage('S').str("ignored body"));
    EXPECT_EQ(peer.finish(), "");
    close(fd);
}

TEST(ScriptedPeer, MismatchIsReportedAndClosesThePeerEnd)
{
    ScriptedPeer peer;
    const int fd = peer.releaseClientSocket();
    peer.expect(Bytes("abc")).send(Bytes("never sent"));
    WriteAll(fd, Bytes("abd"));
    // The peer gives up on the mismatch and closes: the client sees end of data.
    EXPECT_EQ(ReadAvailable(fd, 10), Bytes());
    const std::string failure = peer.finish();
    EXPECT_NE(failure.find("expected\n  abc\nbut got\n  abd"), std::string::npos) << failure;
    close(fd);
}

TEST(ScriptedPeer, UnexpectedTrailingBytesAndEarlyCloseFail)
{
    {
        ScriptedPeer peer;
        const int fd = peer.releaseClientSocket();
        peer.expect(Bytes("a"));
        // Both bytes go out in one send, so b is already waiting when the script ends after a.
        WriteAll(fd, Bytes("ab"));
        ASSERT_TRUE(peer.waitIdle());
        EXPECT_NE(peer.finish().find("unexpected bytes after the script: b"), std::string::npos);
        close(fd);
    }
    {
        ScriptedPeer peer;
        const int fd = peer.releaseClientSocket();
        peer.expect(Bytes("abc"));
        WriteAll(fd, Bytes("a"));
        close(fd);
        EXPECT_NE(peer.finish().find("client closed after 1 of 3"), std::string::npos);
    }
}

TEST(ScriptedPeer, HoldWaitsForResumeAndTimesOutWhenNeverResumed)
{
    {
        ScriptedPeer peer;
        const int fd = peer.releaseClientSocket();
        peer.hold().send(Bytes("go"));
        // This may run before the script thread reaches the hold; the flag is remembered, so the
        // order does not matter.
        peer.resume();
        EXPECT_EQ(ReadAvailable(fd, 2), Bytes("go"));
        EXPECT_EQ(peer.finish(), "");
        close(fd);
    }
    {
        // The client end stays open inside the peer, so the read meets silence rather than end of
        // data and gives up after 50 ms.
        ScriptedPeer peer(50);
        peer.expect(Bytes("x"));
        EXPECT_NE(peer.finish().find("timed out"), std::string::npos);
    }
}
