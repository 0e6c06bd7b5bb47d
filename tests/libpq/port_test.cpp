/*
 * Checks the portability wrappers for error text, user lookup and socket blocking mode, mainly
 * where they must respect a caller's buffer or existing flags.
 */
#include "port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

TEST(Port, StrerrorWritesIntoCallersBuffer)
{
    char buf[256];
    // Some strerror_r variants return a static string, so the pointer itself is compared.
    const char* text = pqStrerror(ENOENT, buf, sizeof(buf));
    EXPECT_EQ(text, buf);
    EXPECT_STREQ(buf, strerror(ENOENT));
}

TEST(Port, StrerrorTruncatesToSmallBuffer)
{
    char buf[4];
    pqStrerror(ENOENT, buf, sizeof(buf));
    EXPECT_EQ(std::string(buf), std::string(strerror(ENOENT)).substr(0, 3));
}

TEST(Port, GetpwuidFindsCurrentUser)
{
    passwd pw;
    passwd* result = nullptr;
    char buf[16384];
    ASSERT_EQ(pqGetpwuid(geteuid(), &pw, buf, sizeof(buf), &result), 0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->pw_uid, geteuid());
}

TEST(Port, BlockKeepsOtherFlags)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ASSERT_TRUE(pg_set_noblock(fds[0]));
    EXPECT_TRUE(fcntl(fds[0], F_GETFL) & O_NONBLOCK);

    // F_SETFL replaces the status flags, so O_NONBLOCK is set again beside O_APPEND; pg_set_block
    // must clear just the one bit.
    ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK | O_APPEND), 0);
    ASSERT_TRUE(pg_set_block(fds[0]));
    const int flags = fcntl(fds[0], F_GETFL);
    EXPECT_FALSE(flags & O_NONBLOCK);
    EXPECT_TRUE(flags & O_APPEND);
    close(fds[0]);
    close(fds[1]);
}
