/*
 * Logs in to a live test server through the client library and checks the outcome of several login
 * paths, from password methods to redirects, address fallback, cancellation and Kerberos. The
 * server's place comes from environment variables, and the fixture skips a test when the port or
 * password is absent. connection() builds an object without logging in, so a test can adjust it
 * before PQloginConn. The expired-password test needs a child on a pseudo-terminal, whose result
 * comes back through a pipe.
 */
#include "ConnectHarness.h"
#include "child_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <netdb.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

using connecttest::ConnPtr;

// Logins against the test server that scripts/testserver-up starts; skipped
// when its variables are absent.
namespace
{
const int kTimeoutMs = 20000;

std::string env(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

class TestServerLogin : public testing::Test
{
protected:
    // A skip raised in SetUp keeps the test body from running, so the bodies can rely on both
    // variables.
    void SetUp() override
    {
        if (env("KESTOVA_TEST_PORT").empty() || env("KESTOVA_TEST_PASSWORD").empty())
            GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
    }

    static ConnPtr connection(const std::string& user, const std::string& password,
                              const std::string& port = env("KESTOVA_TEST_PORT"))
    {
        ConnPtr conn(PQcreateConn(env("KESTOVA_TEST_HOST").c_str(), port.c_str(), nullptr, nullptr, "kestova",
                                  user.c_str(), password.c_str(), "disable"));
        // The field holds heap memory, so the old string is freed and the new one comes from
        // strdup; a literal could not be freed later.
        free(conn->connect_timeout);
        conn->connect_timeout = strdup("20");
        return conn;
    }
};
} // namespace

TEST_F(TestServerLogin, EachPasswordMethodLogsIn)
{
    for (const char* user : {"trust_user", "clear_user", "crypt_user", "md5_user", "sha_user"})
    {
        ConnPtr conn = connection(user, env("KESTOVA_TEST_PASSWORD"));
        EXPECT_EQ(PQloginConn(conn.get()), 1) << user << ": " << PQerrorMessage(conn.get());
        EXPECT_EQ(PQstatus(conn.get()), CONN_PHASE_OK) << user;
    }
}

TEST_F(TestServerLogin, WrongPasswordShowsTheServersText)
{
    // trust_user is left out because trust authentication checks no password.
    for (const char* user : {"clear_user", "crypt_user", "md5_user", "sha_user"})
    {
        ConnPtr conn = connection(user, "not-the-password");
        EXPECT_EQ(PQloginConn(conn.get()), 0) << user;
        const std::string text = PQerrorMessage(conn.get());
        EXPECT_NE(text.find("authentication failed for user \"" + std::string(user) + "\""), std::string::npos)
            << user << ": " << text;
    }
}

// The announcement is for a user at a terminal, never on the application's own output.
TEST_F(TestServerLogin, ExpiringPasswordLeavesStandardOutputAloneAndLoginGoesOn)
{
    ConnPtr conn = connection("expiring_user", env("KESTOVA_TEST_PASSWORD"));
    // Capture covers just the login and ends before the checks, so their failure messages still
    // reach the real output.
    testing::internal::CaptureStdout();
    const int ok = PQloginConn(conn.get());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, 1) << PQerrorMessage(conn.get());
    EXPECT_EQ(printed, "");
}

// The change is typed on a pseudo-terminal in a child process; afterwards the
// new password logs in. The user is this test's own, so no other test sees the change.
TEST_F(TestServerLogin, ExpiredPasswordIsChangedOnTheTerminal)
{
    const std::string newPassword = "Changed-" + std::to_string(getpid());
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(report[0]);
        ConnPtr conn = connection("expired_tty_user", env("KESTOVA_TEST_PASSWORD"));
        // A successful login with no error text reports exactly "1"; a failed one sends "0"
        // followed by the message.
        const std::string outcome = std::to_string(PQloginConn(conn.get())) + PQerrorMessage(conn.get());
        const bool written = write(report[1], outcome.data(), outcome.size()) == static_cast<ssize_t>(outcome.size());
        _exit(written ? 0 : 1);
    }
    // Without this close the pipe would keep a writer in the parent, and readAll could not reach
    // its end.
    close(report[1]);
    std::string screen = childtest::readUntil(master, "New password: ", kTimeoutMs);
    if (screen.find("New password: ") == std::string::npos)
    {
        // When no prompt appears, the login's own report tells an already changed password from a
        // real failure. The child is waited for and the descriptors are closed before the skip or
        // failure leaves the test.
        const std::string outcome = childtest::readAll(report[0], kTimeoutMs);
        childtest::waitBounded(child, kTimeoutMs);
        close(report[0]);
        close(master);
        // The server keeps a changed password for its lifetime.
        if (outcome.find("authentication failed for user \"expired_tty_user\"") != std::string::npos)
            GTEST_SKIP() << "expired_tty_user was already changed by an earlier run against this test server";
        FAIL() << "no password prompt; login said: " << outcome << "\nterminal: " << screen;
    }
    ASSERT_GT(write(master, (newPassword + "\n").data(), newPassword.size() + 1), 0);
    screen += childtest::readUntil(master, "Retype new password: ", kTimeoutMs);
    ASSERT_GT(write(master, (newPassword + "\n").data(), newPassword.size() + 1), 0);
    const std::string outcome = childtest::readAll(report[0], kTimeoutMs);
    // The closing messages may still sit in the terminal, so a short extra read collects them
    // before the master is closed.
    screen += childtest::readAll(master, 500);
    EXPECT_EQ(childtest::waitBounded(child, kTimeoutMs), 0);
    close(report[0]);
    close(master);
    EXPECT_EQ(outcome, "1") << screen;
    EXPECT_NE(screen.find("Changing password for expired_tty_user"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Password changed."), std::string::npos) << screen;

    // A fresh login shows that the server stored the new password, not just that the dialogue
    // ended well.
    ConnPtr again = connection("expired_tty_user", newPassword);
    EXPECT_EQ(PQloginConn(again.get()), 1) << PQerrorMessage(again.get());
}

TEST_F(TestServerLogin, LoadBalanceRedirectEndsOnTheSecondServer)
{
    if (env("KESTOVA_TEST_LB_PORT").empty())
        GTEST_SKIP() << "no load-balancing test server";
    ConnPtr conn = connection("md5_user", env("KESTOVA_TEST_PASSWORD"), env("KESTOVA_TEST_LB_PORT"));
    PQsetConnectionLoadBalancing(conn.get(), 1);
    ASSERT_EQ(PQloginConn(conn.get()), 1) << PQerrorMessage(conn.get());
    EXPECT_EQ(PQconnectionLoadBalancingAttempted(conn.get()), LB_ATTEMPT_REDIRECTED);
    // The connection must report the port it was sent on to, not the load balancer's port it was
    // created with.
    EXPECT_EQ(std::string(PQport(conn.get())), env("KESTOVA_TEST_PORT"));
}

TEST_F(TestServerLogin, RefusingFirstAddressFallsThroughToTheServer)
{
    ConnPtr conn = connection("md5_user", env("KESTOVA_TEST_PASSWORD"));
    // A refusing address (a port nothing listens on) ahead of the server's.
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    // The zero port lets the kernel choose a free one, getsockname reads it back, and the close
    // leaves nothing listening there.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(sock);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_INET;
    addrinfo* refusing = nullptr;
    addrinfo* answering = nullptr;
    ASSERT_EQ(getaddrinfo("127.0.0.1", std::to_string(ntohs(address.sin_port)).c_str(), &hints, &refusing), 0);
    ASSERT_EQ(getaddrinfo(env("KESTOVA_TEST_HOST").c_str(), env("KESTOVA_TEST_PORT").c_str(), &hints, &answering),
              0);
    refusing->ai_next = answering;
    conn->addressList = refusing;
    conn->currentAddress = refusing;
    conn->protocolVersion = 196614;
    conn->requestedProtocolVersion = 196613;
    conn->allowSslTry = 0;
    // Setting the status by hand enters the connection state machine at the step that tries an
    // address, so the chain built here is used in place of the library's own lookup.
    conn->status = CONN_PHASE_NEXT_ADDRESS;
    // One poll starts the attempt and must ask to wait for writability; connectDBComplete then
    // carries it past the refusal to a finished connection.
    ASSERT_EQ(PQconnectPoll(conn.get()), POLLING_WRITING) << PQerrorMessage(conn.get());
    EXPECT_EQ(connectDBComplete(conn.get()), 1) << PQerrorMessage(conn.get());
}

TEST_F(TestServerLogin, CancelFromAnotherThreadEndsARunningSleep)
{
    ConnPtr conn = connection("md5_user", env("KESTOVA_TEST_PASSWORD"));
    ASSERT_EQ(PQloginConn(conn.get()), 1) << PQerrorMessage(conn.get());
    pg_cancel_handle* cancel = PQgetCancel(conn.get());
    ASSERT_NE(cancel, nullptr);

    // The flag is atomic because both threads use it at once; cancelError and delivered are plain
    // variables, read here after the join.
    std::atomic<bool> done{false};
    std::string cancelError;
    int delivered = 0;
    std::thread canceller([&] {
        // Cancel until the query has ended: a request that arrives before the
        // sleep started would have nothing to cancel.
        for (int attempt = 0; attempt < 100 && !done; ++attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (done)
                break;
            char errbuf[256] = "";
            delivered = PQcancel(cancel, errbuf, sizeof errbuf);
            cancelError = errbuf;
        }
    });
    pg_result* res = PQexec(conn.get(), "select pg_sleep(30)");
    done = true;
    // The join comes before the handle is freed, since the thread uses it, and before the
    // assertions, since leaving the test with a joinable thread would end the program.
    canceller.join();
    PQfreeCancel(cancel);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR);
    EXPECT_NE(std::string(PQresultErrorMessage(res)).find("cancel"), std::string::npos) << PQresultErrorMessage(res);
    EXPECT_EQ(delivered, 1) << cancelError;
    PQclear(res);
}

// Needs the throwaway KDC too (scripts/kdc-up before scripts/testserver-up).
TEST_F(TestServerLogin, KerberosAndGssApiLogIn)
{
    if (env("KESTOVA_KRB5_KEYTAB").empty() || env("KRB5CCNAME").empty())
        GTEST_SKIP() << "no test KDC (eval \"$(scripts/kdc-up)\")";
    // The password passed below is empty, so these logins rest on the ticket cache named by
    // KRB5CCNAME.
    for (const char* user : {"krb5_user", "gss_user"})
    {
        // The service principal is kestova/localhost; the socket goes to the test server's address.
        ConnPtr conn(PQcreateConn("localhost", env("KESTOVA_TEST_PORT").c_str(), nullptr, nullptr, "kestova", user,
                                  "", "disable"));
        free(conn->hostaddr);
        conn->hostaddr = strdup(env("KESTOVA_TEST_HOST").c_str());
        PQsetKerberosHostName(conn.get(), "localhost");
        EXPECT_EQ(PQloginConn(conn.get()), 1) << user << ": " << PQerrorMessage(conn.get());
    }
}
