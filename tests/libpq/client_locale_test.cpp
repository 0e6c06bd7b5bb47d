/*
 * Runs PQsetClientLocale against a scripted peer: 0 means the server confirmed the SET, -1 means
 * it sent an error or the call was refused locally.
 */
#include "PeerConnection.h"

#include <gtest/gtest.h>

#include <string>

using libpqtest::CommandComplete;
using libpqtest::PeerConnection;
using libpqtest::ReadyForQuery;
using testsupport::WireMessage;

TEST(ClientLocale, QuotesAndBackslashesAreDoubledInAnEscapeLiteral)
{
    PeerConnection pc;
    // Both literals carry C++ escaping of their own. The caller passes en'US\x with one backslash
    // and the wire holds en''US\\x, so one quote and one backslash become two of each.
    pc.peer.expect(WireMessage('Q').str("SET LOCALE TO E'en''US\\\\x'"))
        .send(CommandComplete("SET"))
        .send(ReadyForQuery());
    EXPECT_EQ(PQsetClientLocale(pc.conn, "en'US\\x"), 0);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(ClientLocale, ServerErrorGivesMinusOne)
{
    PeerConnection pc;
    pc.peer.expectMessageOfType('Q')
        .send(WireMessage('E').byte('S').str("ERROR").byte('M').str("bad locale").byte(0))
        .send(ReadyForQuery());
    EXPECT_EQ(PQsetClientLocale(pc.conn, "xx"), -1);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(ClientLocale, RefusedWithoutSending)
{
    // The peer has no script, so finish() covers four refusals that must leave the wire untouched.
    PeerConnection pc;
    EXPECT_EQ(PQsetClientLocale(pc.conn, std::string(110, 'l').c_str()), -1);
    EXPECT_EQ(PQsetClientLocale(pc.conn, nullptr), -1);
    EXPECT_EQ(PQsetClientLocale(nullptr, "en"), -1);
    pc.conn->status = CONN_PHASE_STARTUP_SENT;
    EXPECT_EQ(PQsetClientLocale(pc.conn, "en"), -1);
    EXPECT_EQ(pc.peer.finish(), "");
}
