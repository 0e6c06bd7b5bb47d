/*
 * Logs in to running test servers through the public connection calls and checks, for each
 * sslmode, whether the login succeeds and whether the session is encrypted. Each test has its own
 * temporary home, and install() copies certificates and keys from the test CA folder to the places
 * where the login looks for them. What lies below .kesh therefore decides, together with sslmode
 * and the chosen port, how a login ends.
 */
#include "ConnTestSupport.h"
#include "ConnectHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

using connecttest::ConnPtr;

// TLS logins against the test servers of scripts/testserver-up: one that
// offers TLS, one whose certificate names another host, one that requires a
// client certificate, and the plain one. Skipped without their variables.
namespace
{
std::string env(const char* name)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    // Unset and empty variables thus look the same to the callers.
    const char* value = getenv(name);
    return value ? value : "";
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened yields an empty string, so install() would then write an empty
    // file and the login would show the failure.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TlsLogin : public testing::Test
{
protected:
    void SetUp() override
    {
        if (env("KESTOVA_TEST_PORT").empty() || env("KESTOVA_TEST_TLS_PORT").empty() ||
            env("KESTOVA_TEST_TLS_DIR").empty())
            GTEST_SKIP() << "no TLS test servers (eval \"$(scripts/testserver-up)\")";
        ASSERT_EQ(mkdir((home.home() + "/.kesh").c_str(), 0700), 0);
    }

    // Puts a file of the test CA folder below the temporary home's .kesh.
    void install(const std::string& from, const std::string& to, mode_t mode = 0600) const
    {
        // The default mode suits the client key, which is refused when group or others have access
        // to it.
        home.writeFile(".kesh/" + to, readFile(env("KESTOVA_TEST_TLS_DIR") + "/" + from), mode);
    }

    static ConnPtr connection(const char* host, const std::string& port, const char* sslmode)
    {
        ConnPtr conn(PQcreateConn(host, port.c_str(), nullptr, nullptr, "kestova", "trust_user", "", sslmode));
        // The option is a heap string owned by the connection, so the old value is freed before a
        // new one takes its place. The limit keeps a server that does not answer from blocking the
        // test run.
        free(conn->connect_timeout);
        conn->connect_timeout = strdup("20");
        return conn;
    }

    conntest::CleanEnvironment home;
};

struct ModeCase
{
    const char* sslmode;
    bool tlsServer;
    bool rootFile;
    bool connects;
    // Compared with whether conn->ssl is set after the login.
    bool encrypted;
};

TEST_F(TlsLogin, EachSslmodeWithAndWithoutTlsOnTheServer)
{
    const char* refused = "server does not support SSL, but SSL was required\n";
    // "allow" starts without TLS and stays so when the server accepts that, hence no encryption
    // even on the TLS server. "prefer" takes TLS where it is offered and goes on without it
    // elsewhere, while "require" and the verify modes fail on the plain server. The verify rows
    // install a root file because verify-ca fails without one.
    const ModeCase cases[] = {
        {"disable", true, false, true, false},      {"allow", true, false, true, false},
        {"prefer", true, false, true, true},        {"require", true, false, true, true},
        {"verify-ca", true, true, true, true},      {"verify-full", true, true, true, true},
        {"disable", false, false, true, false},     {"allow", false, false, true, false},
        {"prefer", false, false, true, false},      {"require", false, false, false, false},
        {"verify-ca", false, true, false, false},   {"verify-full", false, true, false, false},
    };
    for (const ModeCase& c : cases)
    {
        const std::string label = std::string(c.sslmode) + (c.tlsServer ? " against TLS" : " against plain");
        const std::string rootPath = home.home() + "/.kesh/root.crt";
        // The home lasts for the whole loop, so a root file from an earlier row must go before a
        // row that expects none.
        unlink(rootPath.c_str());
        if (c.rootFile)
            install("ca.crt", "root.crt");
        ConnPtr conn = connection("127.0.0.1", env(c.tlsServer ? "KESTOVA_TEST_TLS_PORT" : "KESTOVA_TEST_PORT"),
                                  c.sslmode);
        EXPECT_EQ(PQloginConn(conn.get()), c.connects ? 1 : 0) << label << ": " << PQerrorMessage(conn.get());
        EXPECT_EQ(conn->ssl != nullptr, c.encrypted) << label;
        if (!c.connects)
        {
                EXPECT_STREQ(PQerrorMessage(conn.get()), refused) << label;
        }
    }
}

TEST_F(TlsLogin, QueriesTravelThroughTheSession)
{
    ConnPtr conn = connection("127.0.0.1", env("KESTOVA_TEST_TLS_PORT"), "require");
    ASSERT_EQ(PQloginConn(conn.get()), 1) << PQerrorMessage(conn.get());
    // Stops here if the login was not encrypted, as the query below would then prove nothing about
    // TLS.
    ASSERT_NE(conn->ssl, nullptr);
    pg_result* res = PQexec(conn.get(), "select 'through tls'");
    ASSERT_EQ(PQresultStatus(res), PGRES_TUPLES_OK) << PQerrorMessage(conn.get());
    EXPECT_STREQ(PQgetvalue(res, 0, 0), "through tls");
    PQclear(res);
}

TEST_F(TlsLogin, VerifyFullChecksTheHostName)
{
    install("ca.crt", "root.crt");
    ConnPtr byName = connection("localhost", env("KESTOVA_TEST_TLS_PORT"), "verify-full");
    EXPECT_EQ(PQloginConn(byName.get()), 1) << PQerrorMessage(byName.get());
    EXPECT_STREQ(byName->peerCommonName, "localhost");

    // The same root file is in place, so this server's chain is accepted and only the name check
    // can fail.
    ConnPtr other = connection("localhost", env("KESTOVA_TEST_TLS_OTHER_PORT"), "verify-full");
    EXPECT_EQ(PQloginConn(other.get()), 0);
    EXPECT_STREQ(PQerrorMessage(other.get()),
                 "server certificate for \"other.example\" does not match host name \"localhost\"\n");

    // verify-ca trusts the chain and ignores the name.
    ConnPtr chainOnly = connection("localhost", env("KESTOVA_TEST_TLS_OTHER_PORT"), "verify-ca");
    EXPECT_EQ(PQloginConn(chainOnly.get()), 1) << PQerrorMessage(chainOnly.get());
}

TEST_F(TlsLogin, VerifyCaWithoutRootFileFails)
{
    // Nothing was installed in this test's home, so the root file is missing and the error must
    // name the path that was tried.
    ConnPtr conn = connection("127.0.0.1", env("KESTOVA_TEST_TLS_PORT"), "verify-ca");
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    EXPECT_EQ(std::string(PQerrorMessage(conn.get())),
              "SSL authentication fails: No .kesh/root.crt file found at " + home.home() +
                  "/.kesh/root.crt. This is not allowed in \"verify-ca\" mode\n");
}

TEST_F(TlsLogin, UntrustedServerFailsUnderRequireAndFallsBackUnderPrefer)
{
    // A root file that did not issue the server's certificate.
    install("other.crt", "root.crt");
    // "require" works without a root file, as the mode table shows, but when one is present the
    // server's chain has to lead to it.
    ConnPtr required = connection("127.0.0.1", env("KESTOVA_TEST_TLS_PORT"), "require");
    EXPECT_EQ(PQloginConn(required.get()), 0);
    EXPECT_EQ(std::string(PQerrorMessage(required.get())).rfind("SSL error: ", 0), 0u)
        << PQerrorMessage(required.get());

    ConnPtr preferred = connection("127.0.0.1", env("KESTOVA_TEST_TLS_PORT"), "prefer");
    EXPECT_EQ(PQloginConn(preferred.get()), 1) << PQerrorMessage(preferred.get());
    // The login succeeded without a session, so the failed TLS attempt was followed by a plain one
    // to the same port.
    EXPECT_EQ(preferred->ssl, nullptr);
}

TEST_F(TlsLogin, ClientCertificateIsAcceptedOnlyWithAPrivateKeyFile)
{
    install("ca.crt", "root.crt");
    install("client.crt", "client.crt");
    install("client.key", "client.key");
    ConnPtr accepted = connection("127.0.0.1", env("KESTOVA_TEST_TLS_CLIENT_PORT"), "verify-full");
    EXPECT_EQ(PQloginConn(accepted.get()), 1) << PQerrorMessage(accepted.get());

    // The server then gets no certificate and ends the session.
    install("client.key", "client.key", 0640);
    ConnPtr refused = connection("127.0.0.1", env("KESTOVA_TEST_TLS_CLIENT_PORT"), "verify-full");
    // Only the failure is checked, not its text, since it is the server that ends this login.
    EXPECT_EQ(PQloginConn(refused.get()), 0);

    // Without any client files the server refuses as well.
    unlink((home.home() + "/.kesh/client.key").c_str());
    unlink((home.home() + "/.kesh/client.crt").c_str());
    ConnPtr none = connection("127.0.0.1", env("KESTOVA_TEST_TLS_CLIENT_PORT"), "verify-full");
    EXPECT_EQ(PQloginConn(none.get()), 0);
}
} // namespace
