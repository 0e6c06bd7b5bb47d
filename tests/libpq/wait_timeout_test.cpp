// The bounds on waiting for the server: the login's connect timeout as set by the driver, and
// the wait timeout of every later wait, which gives the session up when the server stays silent.

#include "PeerConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace libpqtest;

namespace
{

TEST(WaitTimeout, SilentServerEndsTheWaitAndTheSession)
{
    PeerConnection pc;
    pc.peer.expectMessageOfType('Q').hold();
    PQsetWaitTimeout(pc.conn, 1);

    const auto start = std::chrono::steady_clock::now();
    pg_result* res = PQexec(pc.conn, "SELECT pg_sleep(60)");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pc.peer.resume();

    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(res == NULL || PQresultStatus(res) == PGRES_FATAL_ERROR);
    PQclear(res);
    EXPECT_NE(pc.error().find("timeout expired"), std::string::npos) << pc.error();
    // the answer may still come: the session is closed rather than read out of step
    EXPECT_EQ(PQstatus(pc.conn), CONN_PHASE_BAD);
    EXPECT_EQ(pc.conn->socket, -1);
    EXPECT_EQ(PQtakeWaitExpired(pc.conn), 1);
    EXPECT_EQ(PQtakeWaitExpired(pc.conn), 0);  // taken once
}

TEST(WaitTimeout, SettersKeepTheirValuesInRange)
{
    PeerConnection pc;
    PQsetWaitTimeout(pc.conn, -3);
    EXPECT_EQ(pc.conn->waitTimeout, 0);
    PQsetWaitTimeout(pc.conn, 30);
    EXPECT_EQ(pc.conn->waitTimeout, 30);

    PQsetConnectTimeout(pc.conn, 7);
    ASSERT_NE(pc.conn->connect_timeout, nullptr);
    EXPECT_STREQ(pc.conn->connect_timeout, "7");
    PQsetConnectTimeout(pc.conn, 0);  // none asked: the option stays
    EXPECT_STREQ(pc.conn->connect_timeout, "7");
    EXPECT_EQ(PQtakeWaitExpired(pc.conn), 0);
    EXPECT_EQ(PQtakeWaitExpired(NULL), 0);
}

} // namespace
