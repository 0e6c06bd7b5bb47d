/*
 * Exercises password file lookup, the connection setup that uses it, and the home directory search
 * that locates files. Each test builds a CleanEnvironment first, writes a .pgpass into its home,
 * and only then calls the library, because a lookup depends on the environment and file in place
 * at that moment. The table-driven tests go through expectLookups, which compares every result as
 * plain text.
 */
#include "ConnTestSupport.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <string>
#include <unistd.h>

using conntest::CleanEnvironment;

namespace
{
// The caller owns the returned password, so it is copied before being freed. A null result becomes
// "(none)", which lets the tables state a miss like any other expected text.
std::string lookup(const char* host, const char* port, const char* db, const char* user)
{
    char* pw = PasswordFromFile(host, port, db, user);
    std::string result = pw ? pw : "(none)";
    free(pw);
    return result;
}

struct Lookup
{
    const char* host;
    const char* port;
    const char* db;
    const char* user;
    const char* expected;
};

// The file is written once and every case reads it, so env has to outlive the loop.
void expectLookups(const std::string& fileText, std::initializer_list<Lookup> cases)
{
    CleanEnvironment env;
    env.writeFile(".pgpass", fileText);
    for (const Lookup& k : cases)
    {
        // Null fields are printed as NULL because streaming a null char pointer is undefined.
        EXPECT_EQ(lookup(k.host, k.port, k.db, k.user), k.expected)
            << (k.host ? k.host : "NULL") << ":" << (k.port ? k.port : "NULL") << ":" << (k.db ? k.db : "NULL")
            << ":" << (k.user ? k.user : "NULL");
    }
}
} // namespace

TEST(PasswordFile, WildcardsMatchAnyHostAndPort)
{
    // Wildcards accept even a null host and port, while database and user are still compared.
    expectLookups("*:*:db:bob:pw\n", {
                                         {"anyhost", "1", "db", "bob", "pw"},
                                         {nullptr, nullptr, "db", "bob", "pw"},
                                         {"anyhost", "1", "other", "bob", "(none)"},
                                         {"anyhost", "1", "db", "alice", "(none)"},
                                     });
}

TEST(PasswordFile, EscapesAndExactFields)
{
    // After C++ unescaping the first line starts with h\:x, so its colon belongs to the host and
    // plain "h" misses. Null host and port are found through the localhost:5433 line. "hos" and
    // "hostx" rule out prefix matches in either direction.
    expectLookups("h\\:x:5433:db:bob:colon\n"
                  "a\\\\b:5433:db:bob:backslash\n"
                  "localhost:5433:db:bob:defaults\n"
                  "host:1:db:bob:prefix\n",
                  {
                      {"h:x", "5433", "db", "bob", "colon"},
                      {"h", "5433", "db", "bob", "(none)"},
                      {"a\\b", "5433", "db", "bob", "backslash"},
                      {nullptr, nullptr, "db", "bob", "defaults"},
                      {"hos", "1", "db", "bob", "(none)"},
                      {"hostx", "1", "db", "bob", "(none)"},
                  });
}

TEST(PasswordFile, FirstMatchingLineWinsAndRestOfLineIsThePassword)
{
    // The password starts after the fourth colon, so later colons are part of it.
    expectLookups("\n"
                  "h:1:db:bob:pw:with:colons\n"
                  "h:1:db:bob:second\n",
                  {{"h", "1", "db", "bob", "pw:with:colons"}});
}

TEST(PasswordFile, LongLineIsOneEntry)
{
    // Cut into 638-character pieces, this line's tail would read as an entry
    // for host h.
    const std::string head = "other:1:db:bob:";
    // The head has 15 characters, so 623 x's put the tail exactly at offset 638.
    const std::string line = head + std::string(638 - head.size(), 'x') + "h:1:db:bob:tail";
    const std::string longPassword(1000, 'p');
    expectLookups(line + "\nh:1:db:bob:right\nlong:1:db:bob:" + longPassword + "\n",
                  {
                      {"h", "1", "db", "bob", "right"},
                      {"long", "1", "db", "bob", longPassword.c_str()},
                  });
}

TEST(PasswordFile, TruncatedLinesDoNotMatch)
{
    // None of these lines has a fourth colon; the last matches every field yet holds no password.
    expectLookups("*\n*:\nh:1:db\nh:1:db:bob\n", {{"h", "1", "db", "bob", "(none)"}});
}

TEST(PasswordFile, NothingIsLookedUpWithoutDatabaseAndUser)
{
    // This line would match anything, so each miss comes from the empty or null argument; the last
    // case shows that the file is usable.
    expectLookups("*:*:*:*:pw\n", {
                                      {"h", "1", "", "bob", "(none)"},
                                      {"h", "1", "db", "", "(none)"},
                                      {"h", "1", nullptr, "bob", "(none)"},
                                      {"h", "1", "db", "bob", "pw"},
                                  });
}

TEST(PasswordFile, GroupReadableFileIsIgnoredWithWarning)
{
    CleanEnvironment env;
    const std::string path = env.writeFile(".pgpass", "*:*:db:bob:pw\n", 0640);
    // Capturing must begin before the lookup, which is what prints the warning.
    testing::internal::CaptureStderr();
    EXPECT_EQ(lookup("h", "1", "db", "bob"), "(none)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING: Password file [" + path +
                  "] has world or group read access; permission should be u=rw (0600)\n");
}

TEST(PasswordFile, ConnectionTakesPasswordFromFileOnlyWhenNoneGiven)
{
    CleanEnvironment env;
    env.writeFile(".pgpass", "h:1:db:bob:frompass\n");
    pg_conn* fromFile = PQcreateConn("h", "1", nullptr, nullptr, "db", "bob", nullptr, nullptr);
    EXPECT_STREQ(fromFile->password, "frompass");
    EXPECT_EQ(fromFile->noPassword, 0);
    freePGconn(fromFile);

    pg_conn* given = PQcreateConn("h", "1", nullptr, nullptr, "db", "bob", "given", nullptr);
    EXPECT_STREQ(given->password, "given");
    freePGconn(given);

    // The database defaults to the user name before the file is searched.
    env.writeFile(".pgpass", "h:1:bob:bob:userdb\n");
    pg_conn* userDb = PQcreateConn("h", "1", nullptr, nullptr, nullptr, "bob", nullptr, nullptr);
    EXPECT_STREQ(userDb->password, "userdb");
    freePGconn(userDb);
}

TEST(HomeDirectory, KeshHomeWinsOverPasswordDatabase)
{
    CleanEnvironment env;
    char buf[1024];
    ASSERT_TRUE(pqGetHomeDirectory(buf, sizeof(buf)));
    EXPECT_EQ(std::string(buf), env.home());

    // Without the variable, the directory comes from the effective user's passwd entry.
    unsetenv("KESH_HOME");
    ASSERT_TRUE(pqGetHomeDirectory(buf, sizeof(buf)));
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(buf, pw->pw_dir);

    // Four bytes hold three characters and the terminator; truncation still counts as success.
    char small[4];
    setenv("KESH_HOME", "/abcdef", 1);
    ASSERT_TRUE(pqGetHomeDirectory(small, sizeof(small)));
    EXPECT_STREQ(small, "/ab");
}
