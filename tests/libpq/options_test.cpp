/*
 * Checks how connection settings are resolved from arguments, environment variables, option
 * strings and built-in defaults. One group of tests builds a connection with PQcreateConn() and
 * looks at the fields of the record, the other parses into an option table and looks values up by
 * keyword. Variables have to be set after CleanEnvironment is constructed and before the
 * connection or table is made, because that is when they are picked up.
 */
#include "ConnTestSupport.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <string>
#include <unistd.h>

using conntest::CleanEnvironment;

namespace
{
// Looks up the effective user in the password database and does not rely on environment variables.
// A user without an entry gives an empty string.
std::string loginName()
{
    const passwd* pw = getpwuid(geteuid());
    return pw ? pw->pw_name : "";
}

// Building a std::string from a null pointer is undefined, so null gets a visible text of its own,
// which also keeps it distinct from an empty value.
std::string orNull(const char* s)
{
    return s ? s : "(null)";
}

// Owns the connection and frees it at scope end. It must not be copied, as both copies would free
// the same connection.
struct Conn
{
    pg_conn* conn;
    explicit Conn(pg_conn* c) : conn(c) {}
    ~Conn() { freePGconn(conn); }
    pg_conn* operator->() const { return conn; }
};

// A parsed option table, freed at scope end.
struct Parsed
{
    PQExpBufferData error;
    // Null when the string could not be parsed; `error` then holds the reason.
    ConnectionOptionRow* options;
    explicit Parsed(const char* conninfo)
    {
        initPQExpBuffer(&error);
        options = conninfo_parse(conninfo, &error);
    }
    ~Parsed()
    {
        PQconninfoFree(options);
        termPQExpBuffer(&error);
    }
    std::string get(const char* keyword) const { return orNull(conninfo_getval(options, keyword)); }
};
} // namespace

TEST(Options, DefaultsWithNothingConfigured)
{
    CleanEnvironment env;
    Conn c(PQcreateConn(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(c.conn, nullptr);
    EXPECT_EQ(c->status, CONN_PHASE_BAD);
    EXPECT_EQ(orNull(c->port), "5433");
    EXPECT_EQ(orNull(c->sslmode), "prefer");
    EXPECT_EQ(orNull(c->krbsrvname), "kestova");
    EXPECT_EQ(orNull(c->krbhostname), "");
    EXPECT_EQ(orNull(c->options), "");
    EXPECT_EQ(orNull(c->tty), "");
    EXPECT_EQ(orNull(c->user), loginName());
    // Without any setting the database name comes out the same as the user name.
    EXPECT_EQ(orNull(c->dbname), loginName());
    EXPECT_EQ(orNull(c->password), "");
    // Tells a password that was not given from one given as empty; both read as "" in the field
    // itself.
    EXPECT_EQ(c->noPassword, 1);
    EXPECT_EQ(c->host, nullptr);
    EXPECT_EQ(c->certificateHost, nullptr);
    EXPECT_EQ(c->inputBufferSize, 16384);
    EXPECT_EQ(c->outputBufferSize, 16384);
    EXPECT_EQ(c->resultBufferLimit, 131072);
    EXPECT_EQ(c->socket, -1);
    EXPECT_EQ(c->allowSslTry, 1);
}

TEST(Options, PrecedenceArgumentThenKeshThenPg)
{
    struct Case
    {
        const char* kesh;
        const char* pg;
        const char* argument;
        const char* expected;
    };
    // Null means that the variable is not set or the argument not passed. An empty port argument
    // counts as not given: the fourth row falls back to 2222 from the environment and the last one
    // to the default 5433.
    const Case cases[] = {
        {nullptr, "1111", nullptr, "1111"},
        {"2222", "1111", nullptr, "2222"},
        {"2222", "1111", "3333", "3333"},
        {"2222", nullptr, "", "2222"},
        {nullptr, nullptr, "", "5433"},
    };
    for (const Case& k : cases)
    {
        CleanEnvironment env;
        if (k.kesh)
            env.set("KESH_PORT", k.kesh);
        if (k.pg)
            env.set("PGPORT", k.pg);
        Conn c(PQcreateConn(nullptr, k.argument, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(orNull(c->port), k.expected) << orNull(k.kesh) << " " << orNull(k.pg) << " " << orNull(k.argument);
    }
}

TEST(Options, EveryRowReadsItsKeshVariableBeforeItsPgTwin)
{
    // The table ends with a row whose keyword is null.
    for (const ConnectionOptionRow* row = PQconninfoOptions; row->keyword; ++row)
    {
        if (std::string(row->keyword) == "service")
            continue;
        // A new environment for each row, so the variables of the row before cannot leak into this
        // one.
        CleanEnvironment env;
        env.set(row->firstEnvVar, "first");
        env.set(row->secondEnvVar, "second");
        Parsed p("");
        ASSERT_NE(p.options, nullptr) << row->keyword;
        // Parsing does not validate values, which is why the same word can serve as a marker for
        // each row.
        EXPECT_EQ(p.get(row->keyword), "first") << row->keyword;
    }
}

TEST(Options, RequiresslOverridesSslmode)
{
    CleanEnvironment env;
    // The value 1 turns into sslmode "require" and wins even though sslmode is set to something
    // weaker.
    env.set("KESH_REQUIRESSL", "1");
    env.set("KESH_SSLMODE", "allow");
    Conn c(PQcreateConn(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(orNull(c->sslmode), "require");
}

TEST(Options, InvalidSslmodeIsRefused)
{
    // An empty sslmode is refused instead of ignored, unlike an empty port, and "Require" shows
    // that case matters.
    for (const char* mode : {"bogus", "", "Require"})
    {
        CleanEnvironment env;
        Conn c(PQcreateConn(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, mode));
        // A refused option still yields a connection object, which carries the status and the
        // message and has to be freed as usual.
        EXPECT_EQ(c->status, CONN_PHASE_OPTIONS_INVALID) << mode;
        EXPECT_EQ(PQerrorMessage(c.conn), "invalid sslmode value: \"" + std::string(mode) +
                                              "\" (accepted: disable, allow, prefer, require, verify-ca, verify-full)\n");
    }
}

TEST(Options, ArgumentsFillTheRecord)
{
    CleanEnvironment env;
    // Host and password are also set in the environment, so the test shows the arguments winning
    // over values that are present.
    env.set("KESH_HOST", "envhost");
    env.set("KESH_PASSWORD", "envpw");
    Conn c(PQcreateConn("arghost", "7", "-c x", "tty1", "db1", "bob", "pw1", "require"));
    EXPECT_EQ(orNull(c->host), "arghost");
    EXPECT_EQ(orNull(c->certificateHost), "arghost");
    EXPECT_EQ(orNull(c->port), "7");
    EXPECT_EQ(orNull(c->options), "-c x");
    EXPECT_EQ(orNull(c->tty), "tty1");
    EXPECT_EQ(orNull(c->dbname), "db1");
    EXPECT_EQ(orNull(c->user), "bob");
    EXPECT_EQ(orNull(c->password), "pw1");
    EXPECT_EQ(c->noPassword, 0);
    EXPECT_EQ(orNull(c->sslmode), "require");
}

TEST(Options, HostFromEnvironmentIsNoCertificateHost)
{
    CleanEnvironment env;
    env.set("KESH_HOST", "envhost");
    env.set("PGPASSWORD", "envpw");
    Conn c(PQcreateConn(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "", nullptr));
    EXPECT_EQ(orNull(c->host), "envhost");
    // Only a host passed as an argument is recorded as certificateHost; compare "arghost" in the
    // test above.
    EXPECT_EQ(c->certificateHost, nullptr);
    // An empty password argument still replaces the one from the environment.
    EXPECT_EQ(orNull(c->password), "");
    EXPECT_EQ(c->noPassword, 0);
}

TEST(Options, SocketPathHostMovesAside)
{
    CleanEnvironment env;
    Conn c(PQcreateConn("/tmp/socketdir", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // A host that is a path is stored as the socket path and leaves `host` null, yet PQhost()
    // still reports it.
    EXPECT_EQ(c->host, nullptr);
    EXPECT_EQ(orNull(c->socketPath), "/tmp/socketdir");
    EXPECT_EQ(orNull(PQhost(c.conn)), "/tmp/socketdir");
}

TEST(Options, AddressFamilyFromEnvironment)
{
    CleanEnvironment env;
    env.set("KESH_AFPREF", "ipv6");
    Conn c(PQcreateConn(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(c->addressFamilyPreference, 2);
}

TEST(OptionString, ValuesQuotingAndEscapes)
{
    struct Case
    {
        const char* conninfo;
        const char* keyword;
        const char* expected;
    };
    // Doubled backslashes are C++ escapes, so the first string reaches the parser as host  =  'a
    // b\'c'. The cases show that blanks around "=" are skipped, a backslash makes the next
    // character literal inside and outside quotes, "=" within quotes is plain data, and the last
    // of two equal keywords wins.
    const Case cases[] = {
        {"host  =  'a b\\'c'", "host", "a b'c"},
        {"host='' port=5", "host", ""},
        {"host='' port=5", "port", "5"},
        {"host=a\\ b", "host", "a b"},
        {"host=a\\\\b", "host", "a\\b"},
        {"  port=1   port=2  ", "port", "2"},
        {"dbname='x=y z'", "dbname", "x=y z"},
        {"options='-c a=1'\tuser=u", "user", "u"},
    };
    for (const Case& k : cases)
    {
        CleanEnvironment env;
        Parsed p(k.conninfo);
        ASSERT_NE(p.options, nullptr) << k.conninfo << ": " << p.error.data;
        EXPECT_EQ(p.get(k.keyword), k.expected) << k.conninfo;
    }
}

TEST(OptionString, ErrorsNameTheProblem)
{
    struct Case
    {
        const char* conninfo;
        const char* error;
    };
    // In "host port=1" the blank after "host" is skipped and "p" is found where "=" should be, so
    // "host" is the name reported. In the last case the backslash escapes the closing quote, which
    // leaves the string open.
    const Case cases[] = {
        {"host", "missing \"=\" after \"host\" in connection info string\n"},
        {"host port=1", "missing \"=\" after \"host\" in connection info string\n"},
        {"bogus=1", "invalid connection option \"bogus\"\n"},
        {"host='abc", "unterminated quoted string in connection info string\n"},
        {"host='abc\\'", "unterminated quoted string in connection info string\n"},
    };
    for (const Case& k : cases)
    {
        CleanEnvironment env;
        Parsed p(k.conninfo);
        // A failed parse returns no table at all, not even one with the options read before the
        // error.
        EXPECT_EQ(p.options, nullptr) << k.conninfo;
        EXPECT_STREQ(p.error.data, k.error) << k.conninfo;
    }
}
