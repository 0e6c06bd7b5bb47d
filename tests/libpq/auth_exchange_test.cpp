#include "ConnTestSupport.h"
#include "ConnectHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <krb5.h>
#include <string>
#include <unistd.h>

using namespace connecttest;

namespace
{
const Bytes kMd5Salt("\x9a\x01\xff\x10", 4);
const std::string kUserSalt = "NaCl-user-salt";

// An 'R' request: the code followed by its fields.
Bytes request(int code, const Bytes& fields = "")
{
    return WireMessage('R').int32(code).raw(fields);
}

Bytes saltedFields()
{
    return kMd5Salt + int32Bytes(static_cast<uint32_t>(kUserSalt.size())) + kUserSalt;
}

Bytes passwordMessage(const std::string& text)
{
    return WireMessage('p').str(text);
}
} // namespace

// Answers for every password method; the expected answers were computed with
// an independent MD5/SHA-512/crypt implementation for user "alice" and
// password "s3cret".
TEST(AuthExchange, AnswersEachPasswordMethod)
{
    const std::string md5Answer = "md5731a526b833db574379013093cb0734a";
    const std::string sha512Answer =
        "sha512d35a0e2cf6d2bd6913420ecf1b816ca8e606094e92d431c4258b1703ebf6db4cf5e25f18843b2f1376b1889ddda4a1c60ee732"
        "58acab199e87cdedd847e7ef3e";
    struct Case
    {
        int code;
        Bytes fields;
        std::string answer;
    };
    const Case cases[] = {
        {3, "", "s3cret"},
        {4, "ab", "abhWCwoTZY2c6"},
        {5, saltedFields(), md5Answer},
        {65541, saltedFields(), md5Answer},
        {65536, saltedFields(), sha512Answer},
        {66048, saltedFields(), sha512Answer},
    };
    for (const Case& c : cases)
    {
        ConnectHarness harness;
        harness.addServer()
            .expect(expectedStartupPacket())
            .send(request(c.code, c.fields))
            .expect(passwordMessage(c.answer))
            .send(acceptLogin());
        ConnPtr conn = harness.connect("disable");
        EXPECT_EQ(PQloginConn(conn.get()), 1) << c.code << ": " << PQerrorMessage(conn.get());
        const std::string sent(conn->outputBuffer, static_cast<size_t>(conn->outputBufferSize));
        EXPECT_EQ(sent.find(c.answer), std::string::npos) << c.code << ": the answer stayed in the output buffer";
        EXPECT_EQ(harness.finishAll(), "") << c.code;
    }
}

// Requests that cannot be answered fail at once with a clear text and send
// nothing; malformed ones never make the client wait for more bytes.
TEST(AuthExchange, RefusesRequestsItCannotAnswer)
{
    const std::string malformed5 =
        "received invalid authentication request from server: its length does not match request code 5\n";
    struct Case
    {
        const char* name;
        Bytes message;
        std::string error;
    };
    const Case cases[] = {
        {"SCM credentials", request(6), "SCM_CRED authentication method not supported\n"},
        {"code 1", request(1), "Unknown authentication method requested by server\n"},
        {"code 12", request(12), "Unknown authentication method requested by server\n"},
        {"user salt size 0", request(5, kMd5Salt + int32Bytes(0)), "Received invalid user salt size (0) from server\n"},
        {"user salt size 65", request(5, kMd5Salt + int32Bytes(65) + std::string(65, 's')),
         "Received invalid user salt size (65) from server\n"},
        {"user salt beyond the message", request(5, kMd5Salt + int32Bytes(14) + "short"), malformed5},
        {"salt beyond the message", request(5, "\x01\x02"), malformed5},
        {"extra bytes after the fields", request(3, "junk"),
         "received invalid authentication request from server: its length does not match request code 3\n"},
        {"crypt salt libcrypt refuses", request(4, "\x01\x02"),
         "fe_sendauth: crypt() failed for the salt sent by the server\n"},
        {"policy count above 7", request(9, int32Bytes(0) + int32Bytes(8) + std::string(32, '\0')),
         "received invalid password change request from server\n"},
        {"password change cut short", request(9, int32Bytes(0) + int32Bytes(7) + int32Bytes(8)),
         "received invalid password change request from server\n"},
        {"request longer than 2000", WireMessage('R').int32(3).raw(std::string(2000, 'x')),
         "expected authentication request from server, but received R\n"},
        {"not an authentication message", WireMessage('Z').byte('I'),
         "expected authentication request from server, but received Z\n"},
    };
    for (const Case& c : cases)
    {
        ConnectHarness harness;
        // A later message must not be read as part of the malformed one.
        harness.addServer().expect(expectedStartupPacket()).send(c.message + request(0));
        ConnPtr conn = harness.connect("disable");
        EXPECT_EQ(PQloginConn(conn.get()), 0) << c.name;
        EXPECT_EQ(std::string(PQerrorMessage(conn.get())), c.error) << c.name;
        conn.reset();
        EXPECT_EQ(harness.finishAll(), "") << c.name;
    }
}

TEST(AuthExchange, ServerErrorTextIsReported)
{
    ConnectHarness harness;
    harness.addServer()
        .expect(expectedStartupPacket())
        .send(request(3))
        .expect(passwordMessage("s3cret"))
        .send(loginRejected());
    ConnPtr conn = harness.connect("disable");
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    EXPECT_NE(std::string(PQerrorMessage(conn.get())).find("Authentication failed for username \"alice\""),
              std::string::npos)
        << PQerrorMessage(conn.get());
    conn.reset();
    EXPECT_EQ(harness.finishAll(), "");
}

// The password notices are for a user at a terminal; the application's own
// output never carries them.
TEST(AuthExchange, PasswordNoticesLeaveStandardOutputAloneAndLoginGoesOn)
{
    for (const int code : {10, 11})
    {
        ConnectHarness harness;
        harness.addServer().expect(expectedStartupPacket()).send(request(code) + acceptLogin());
        ConnPtr conn = harness.connect("disable");
        testing::internal::CaptureStdout();
        const int ok = PQloginConn(conn.get());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << code;
        EXPECT_EQ(ok, 1) << code << ": " << PQerrorMessage(conn.get());
        EXPECT_EQ(harness.finishAll(), "") << code;
    }
}

namespace
{
// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        const char* old = getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    std::string m_old;
};

// A Kerberos configuration of its own in a temporary folder, and a credentials
// cache there: missing, or naming the client "alice" without any ticket, which
// is enough to start a Kerberos 5 exchange (it asks the KDC for nothing before
// the server has answered).
class KerberosWorkspace
{
public:
    explicit KerberosWorkspace(bool withClient)
        : m_folder(makeFolder()),
          m_config("KRB5_CONFIG", m_folder + "/krb5.conf"),
          m_cache("KRB5CCNAME", "FILE:" + m_folder + "/cache")
    {
        if (withClient)
            initialiseCache();
    }
    ~KerberosWorkspace() { std::filesystem::remove_all(m_folder); }

private:
    static std::string makeFolder()
    {
        char folder[] = "/tmp/kestova-krb5-XXXXXX";
        if (!mkdtemp(folder))
            ADD_FAILURE() << "mkdtemp failed";
        std::ofstream(std::string(folder) + "/krb5.conf")
            << "[libdefaults]\n default_realm = KESTOVA.TEST\n dns_lookup_realm = false\n"
               " dns_canonicalize_hostname = false\n rdns = false\n";
        return folder;
    }

    static void initialiseCache()
    {
        krb5_context context = nullptr;
        ASSERT_EQ(krb5_init_context(&context), 0);
        krb5_principal client = nullptr;
        krb5_ccache cache = nullptr;
        EXPECT_EQ(krb5_parse_name(context, "alice", &client), 0);
        EXPECT_EQ(krb5_cc_default(context, &cache), 0);
        EXPECT_EQ(krb5_cc_initialize(context, cache, client), 0);
        krb5_cc_close(context, cache);
        krb5_free_principal(context, client);
        krb5_free_context(context);
    }

    std::string m_folder;
    ScopedEnv m_config;
    ScopedEnv m_cache;
};

// Far beyond what a login on loopback takes, and beyond a 2-second deadline.
const std::chrono::seconds kGenerous(8);

// Asks for Kerberos 5, reads the client's sendauth and application versions,
// and then says nothing.
ScriptedPeer& addSilentKerberosServer(ConnectHarness& harness)
{
    const Bytes versions = int32Bytes(19) + Bytes("KRB5_SENDAUTH_V1.0\0", 19) + int32Bytes(8) + Bytes("kestova\0", 8);
    return harness.addServer().expect(expectedStartupPacket()).send(request(2)).expect(versions);
}
} // namespace

TEST(AuthExchange, KerberosWithoutCredentialsCacheAsksForKinit)
{
    KerberosWorkspace kerberos(false);
    ConnectHarness harness;
    harness.addServer().expect(expectedStartupPacket()).send(request(2));
    ConnPtr conn = harness.connect("disable");
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    EXPECT_EQ(std::string(PQerrorMessage(conn.get())),
              "Kerberos authentication required, but no credentials cache was found. You may need to run kinit "
              "first.\n");
    conn.reset();
    EXPECT_EQ(harness.finishAll(), "");
}

// The exchange waits for the server no longer than the login's deadline allows.
TEST(AuthExchange, SilentKerberosServerEndsTheLoginAtItsDeadline)
{
    KerberosWorkspace kerberos(true);
    ConnectHarness harness;
    addSilentKerberosServer(harness);
    ConnPtr conn = harness.connect("disable");
    PQsetConnectTimeout(conn.get(), 2);
    auto login = std::async(std::launch::async, [&] { return PQloginConn(conn.get()); });
    const bool ended = login.wait_for(kGenerous) == std::future_status::ready;
    harness.finishAll(); // ends a login that ignored its deadline
    EXPECT_TRUE(ended);
    EXPECT_EQ(login.get(), 0);
    EXPECT_STREQ(PQerrorMessage(conn.get()), "timeout expired\n");
}

// While one login waits inside a Kerberos 5 exchange, another one (with the
// default user name from the password database) runs as if it were alone.
TEST(AuthExchange, SilentKerberosServerHoldsUpNoOtherLogin)
{
    conntest::CleanEnvironment environment;
    KerberosWorkspace kerberos(true);
    ConnectHarness harness;
    ScriptedPeer& silent = addSilentKerberosServer(harness);
    harness.addServer().expect(expectedStartupPacket()).send(acceptLogin());
    ConnPtr waiting = harness.connect("disable");
    auto waitingLogin = std::async(std::launch::async, [&] { return PQloginConn(waiting.get()); });
    ASSERT_TRUE(silent.waitIdle());
    auto otherLogin = std::async(std::launch::async, [&] {
        ConnPtr conn = harness.connect("disable");
        return PQloginConn(conn.get());
    });
    const bool otherEnded = otherLogin.wait_for(kGenerous) == std::future_status::ready;
    const bool stillWaiting = waitingLogin.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
    harness.finishAll(); // ends the waiting login
    EXPECT_TRUE(otherEnded);
    EXPECT_TRUE(stillWaiting);
    EXPECT_EQ(otherLogin.get(), 1);
    EXPECT_EQ(waitingLogin.get(), 0);
}
