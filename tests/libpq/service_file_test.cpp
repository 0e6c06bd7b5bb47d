/*
 * Tests how connection options are filled from a service file, the environment and the option
 * string. ServiceRun writes the file into a temporary home, points PGSYSCONFDIR at it and parses,
 * keeping both the resulting options and the error text for the checks. A null option list means
 * the parse failed, while an option without a value reads as "(null)". The last test goes through
 * PQcreateConn instead, to see what a failed lookup does to a connection.
 */
#include "ConnTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using conntest::CleanEnvironment;

namespace
{
// Several lines are here to catch a loose parser: [ab] is a prefix of [abc], some lines are
// indented, host appears twice in [abc] so the first must win, and the line without '=' lies in a
// section no test asks for.
const char kServiceFile[] =
    "# comment\n"
    "\n"
    "[ab]\n"
    "host=host-ab\n"
    "   [abc]\n"
    "host=host-abc\n"
    "  port=7777\n"
    "host=later-line\n"
    "dbname=db-abc\n"
    "[other]\n"
    "not a valid line\n";

std::string orNull(const char* s)
{
    return s ? s : "(null)";
}

// Runs the option parser with a service file in the temporary home.
struct ServiceRun
{
    PQExpBufferData error;
    ConnectionOptionRow* options = nullptr;
    ServiceRun(const CleanEnvironment& env, const std::string& fileText, const char* conninfo)
    {
        initPQExpBuffer(&error);
        env.writeFile("kx_service.conf", fileText);
        env.set("PGSYSCONFDIR", env.home());
        options = conninfo_parse(conninfo, &error);
    }
    ~ServiceRun()
    {
        PQconninfoFree(options);
        termPQExpBuffer(&error);
    }
    std::string get(const char* keyword) const { return orNull(conninfo_getval(options, keyword)); }
};
} // namespace

TEST(ServiceFile, SectionIsChosenByExactName)
{
    CleanEnvironment env;
    ServiceRun run(env, kServiceFile, "service=abc");
    ASSERT_NE(run.options, nullptr) << run.error.data;
    EXPECT_EQ(run.get("host"), "host-abc");
    EXPECT_EQ(run.get("port"), "7777");
    EXPECT_EQ(run.get("dbname"), "db-abc");
}

TEST(ServiceFile, PrefixOfASectionNameDoesNotSelectIt)
{
    CleanEnvironment env;
    // Comparing just the length of the requested name would accept [abc] for "ab" and give
    // host-abc.
    ServiceRun run(env, "[abc]\nhost=host-abc\n", "service=ab");
    ASSERT_NE(run.options, nullptr);
    EXPECT_EQ(run.get("host"), "(null)");
}

TEST(ServiceFile, OptionStringWinsOverFileAndFileOverEnvironment)
{
    CleanEnvironment env;
    // Both variables lose: the file's port 7777 beats 1111 and its db-abc beats envdb, while host
    // comes from the string.
    env.set("KESH_PORT", "1111");
    env.set("KESH_DATABASE", "envdb");
    ServiceRun run(env, kServiceFile, "service=abc host=from-string");
    ASSERT_NE(run.options, nullptr);
    EXPECT_EQ(run.get("host"), "from-string");
    EXPECT_EQ(run.get("port"), "7777");
    EXPECT_EQ(run.get("dbname"), "db-abc");
}

TEST(ServiceFile, PgServiceSelectsButKeshServiceDoesNot)
{
    {
        CleanEnvironment env;
        env.set("PGSERVICE", "abc");
        ServiceRun run(env, kServiceFile, "");
        EXPECT_EQ(run.get("host"), "host-abc");
    }
    {
        CleanEnvironment env;
        env.set("KESH_SERVICE", "abc");
        ServiceRun run(env, kServiceFile, "");
        EXPECT_EQ(run.get("host"), "(null)");
    }
}

TEST(ServiceFile, AbsentSectionIsNoError)
{
    CleanEnvironment env;
    // With no matching section, the malformed line under [other] must not count as an error
    // either.
    ServiceRun run(env, kServiceFile, "service=nosuch");
    ASSERT_NE(run.options, nullptr);
    EXPECT_EQ(run.get("host"), "(null)");
}

TEST(ServiceFile, FaultsInTheWantedSection)
{
    struct Case
    {
        std::string text;
        std::string error;
    };
    // Line numbers count from 1 with the header included. In the last case "host=" plus 250
    // characters and the newline make 256 bytes, against the 253 that LongestAcceptedLine expects
    // to be accepted.
    const Case cases[] = {
        {"[abc]\nhost\n", "ERROR: syntax error in service file '%s', line 2\n"},
        {"[abc]\nhost=a\nnosuch=1\n", "ERROR: syntax error in service file '%s', line 3\n"},
        {"[abc]\nhost=" + std::string(250, 'h') + "\n", "ERROR: line 2 too long in service file '%s'\n"},
    };
    for (const Case& k : cases)
    {
        CleanEnvironment env;
        ServiceRun run(env, k.text, "service=abc");
        EXPECT_EQ(run.options, nullptr);
        const std::string path = env.home() + "/kx_service.conf";
        std::string expected = k.error;
        // The path depends on the temporary home, so it is filled in here.
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(std::string(run.error.data), expected);
    }
}

TEST(ServiceFile, LongestAcceptedLine)
{
    CleanEnvironment env;
    // 253 bytes with the newline.
    const std::string value(247, 'v');
    ServiceRun run(env, "[abc]\nhost=" + value + "\n", "service=abc");
    ASSERT_NE(run.options, nullptr) << run.error.data;
    EXPECT_EQ(run.get("host"), value);
}

TEST(ServiceFile, MissingFileLeavesConnectionInvalidWithArgumentsUnapplied)
{
    CleanEnvironment env;
    env.set("PGSYSCONFDIR", env.home());
    env.set("PGSERVICE", "abc");
    // Failure is reported through the status, not a null return, and even arguments given
    // directly, such as "arghost" and "bob", stay unset.
    pg_conn* conn = PQcreateConn("arghost", "1", nullptr, nullptr, "db", "bob", "pw", nullptr);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(PQstatus(conn), CONN_PHASE_OPTIONS_INVALID);
    EXPECT_EQ(std::string(PQerrorMessage(conn)),
              "ERROR: Service file '" + env.home() + "/kx_service.conf' not found\n");
    EXPECT_EQ(conn->host, nullptr);
    EXPECT_EQ(conn->user, nullptr);
    EXPECT_EQ(conn->password, nullptr);
    freePGconn(conn);
}
