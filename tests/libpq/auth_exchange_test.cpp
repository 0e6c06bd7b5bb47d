#include "ConnectHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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

// Kerberos state is made once per process; this test relies on running in
// its own process (as CTest runs every test) or before any Kerberos login.
TEST(AuthExchange, KerberosWithoutCredentialsCacheAsksForKinit)
{
    char folder[] = "/tmp/kestova-krb5-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string config = std::string(folder) + "/krb5.conf";
    std::ofstream(config) << "[libdefaults]\n default_realm = KESTOVA.TEST\n";
    ScopedEnv configEnv("KRB5_CONFIG", config);
    ScopedEnv cacheEnv("KRB5CCNAME", "FILE:" + std::string(folder) + "/no-cache");

    ConnectHarness harness;
    harness.addServer().expect(expectedStartupPacket()).send(request(2));
    ConnPtr conn = harness.connect("disable");
    EXPECT_EQ(PQloginConn(conn.get()), 0);
    EXPECT_EQ(std::string(PQerrorMessage(conn.get())),
              "Kerberos authentication required, but no credentials cache was found. You may need to run kinit "
              "first.\n");
    conn.reset();
    EXPECT_EQ(harness.finishAll(), "");
    unlink(config.c_str());
    rmdir(folder);
}
