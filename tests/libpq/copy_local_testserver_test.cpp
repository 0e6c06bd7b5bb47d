#include "CopyLocalDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

using copylocaltest::Content;
using copylocaltest::Exists;
using copylocaltest::RunLoad;
using copylocaltest::TempFolder;

// COPY LOCAL loads against the test server that scripts/testserver-up starts;
// skipped when its variables are absent.
namespace
{
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != NULL ? value : "";
}

struct ConnDeleter
{
    void operator()(pg_conn* conn) const { PQfinish(conn); }
};
using ConnPtr = std::unique_ptr<pg_conn, ConnDeleter>;

// One text cell of a query's first row, or the error text.
std::string QueryValue(pg_conn* conn, const std::string& sql)
{
    pg_result* res = PQexec(conn, sql.c_str());
    const std::string value = PQresultStatus(res) == PGRES_TUPLES_OK || PQresultStatus(res) == PGRES_FINAL_RESULT
                                  ? PQgetvalue(res, 0, 0)
                                  : PQresultErrorMessage(res);
    PQclear(res);
    return value;
}

class CopyLocalAgainstServer : public testing::Test
{
protected:
    void SetUp() override
    {
        if (Env("KESTOVA_TEST_PORT").empty())
        {
            GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
        }
    }

    // A logged-in session, as the driver runs it, with an empty table t (a int, b text).
    static ConnPtr Connect(const std::string& port = Env("KESTOVA_TEST_PORT"))
    {
        ConnPtr conn(PQcreateConn(Env("KESTOVA_TEST_HOST").c_str(), port.c_str(), NULL, NULL, "kestova",
                                  "trust_user", "", "disable"));
        EXPECT_EQ(PQloginConn(conn.get()), 1) << PQerrorMessage(conn.get());
        PQsetClientType(conn.get(), CLIENT_TYPE_BUFFER_LIMITED);
        EXPECT_EQ(QueryValue(conn.get(), "CREATE TEMP TABLE t (a int, b text); SELECT 'ready'"), "ready");
        return conn;
    }

    static std::string Statement(const TempFolder& dir, const std::string& inputs)
    {
        return "COPY t FROM LOCAL " + inputs + " EXCEPTIONS '" + dir.path("exceptions.txt") + "' REJECTED DATA '" +
               dir.path("rejected.txt") + "'";
    }
};
} // namespace

TEST_F(CopyLocalAgainstServer, GlobLoadsTwoFilesAndWritesTheRejectedRowBack)
{
    TempFolder dir;
    dir.write("b.csv", "x,bad\n3,three\n");
    dir.write("a.csv", "1,one\n2,two\n");
    ConnPtr conn = Connect();

    EXPECT_EQ(RunLoad(conn.get(), Statement(dir, "'" + dir.path("*.csv") + "'"), true), "COPY 3 3");
    EXPECT_EQ(Content(dir.path("rejected.txt")), "x,bad\n");
    EXPECT_EQ(Content(dir.path("exceptions.txt")).find("Row 1 of " + dir.path("b.csv") + ": "), 0u);
    EXPECT_EQ(QueryValue(conn.get(), "SELECT string_agg(b, ',' ORDER BY a) FROM t"), "one,two,three");
}

TEST_F(CopyLocalAgainstServer, EachLoadStartsItsOutputFilesAfresh)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "y,bad\n");
    const std::string exceptions = dir.write("exceptions.txt", "an earlier load's exceptions\n");
    const std::string rejected = dir.write("rejected.txt", "an earlier load's rows\n");
    ConnPtr conn = Connect();

    // The files hold this load's rows only, load after load.
    for (const char* row : {"y,bad\n", "z,worse\n"})
    {
        dir.write("in.csv", row);
        EXPECT_EQ(RunLoad(conn.get(), Statement(dir, "'" + input + "'"), true), "COPY 0 0");
        EXPECT_EQ(Content(rejected), row);
        EXPECT_EQ(Content(exceptions).find("Row 1 of " + input + ": "), 0u);
        EXPECT_EQ(Content(exceptions).find("Row 1", 1), std::string::npos);
    }

    // A load that rejects nothing leaves them empty: nothing of an earlier load stays behind.
    dir.write("in.csv", "1,one\n");
    EXPECT_EQ(RunLoad(conn.get(), Statement(dir, "'" + input + "'"), true), "COPY 1 1");
    EXPECT_EQ(Content(exceptions), "");
    EXPECT_EQ(Content(rejected), "");
}

// Only a regular output file is emptied; a FIFO or a device is written as it is, and stays what it
// was. A FIFO that no process reads fails the load at once.
TEST_F(CopyLocalAgainstServer, AnOutputFileThatIsNotARegularFileIsWrittenAsItIs)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "x,bad\n1,one\n");
    const std::string fifo = dir.path("rejected.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ConnPtr conn = Connect();
    const auto load = [&](const std::string& rejected) {
        return RunLoad(conn.get(), "COPY t FROM LOCAL '" + input + "' REJECTED DATA '" + rejected + "'", true);
    };
    const auto kind = [](const std::string& name) {
        struct stat info = {};
        stat(name.c_str(), &info);
        return std::make_pair(info.st_mode & S_IFMT, info.st_rdev);
    };

    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(load(fifo), "COPY 1 1");
    char rows[64] = {};
    EXPECT_EQ(read(reader, rows, sizeof rows), 6);
    EXPECT_STREQ(rows, "x,bad\n");
    close(reader);
    EXPECT_EQ(load(fifo), "Could not open file [" + fifo + "] for writing: no process reads this FIFO");
    EXPECT_EQ(kind(fifo).first, static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(QueryValue(conn.get(), "SELECT count(*) FROM t"), "1");

    if (geteuid() != 0)
    {
        GTEST_SKIP() << "a device node of the test's own needs root";
    }
    // A null-like device of the test's own, never one of /dev.
    const std::string device = dir.path("null");
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    EXPECT_EQ(load(device), "COPY 1 1");
    EXPECT_EQ(kind(device), std::make_pair(static_cast<mode_t>(S_IFCHR), makedev(1, 3)));
}

// A link to a file not made yet leads where the other name does only once the file is made: the
// outputs are compared again when they are opened, before either is emptied or written.
TEST_F(CopyLocalAgainstServer, OutputsThatBecomeOneFileWhenOpenedAreRefused)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "x,bad\n1,one\n");
    const std::string target = dir.path("target.txt");
    const std::string link = dir.path("link.txt");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ConnPtr conn = Connect();

    EXPECT_EQ(RunLoad(conn.get(),
                      "COPY t FROM LOCAL '" + input + "' EXCEPTIONS '" + link + "' REJECTED DATA '" + target + "'",
                      true),
              "COPY LOCAL: exceptions and rejected_data can not be the same file: [" + link + "] is [" + target + "]");
    EXPECT_EQ(Content(target), "");
    EXPECT_EQ(QueryValue(conn.get(), "SELECT count(*) FROM t"), "0");
}

TEST_F(CopyLocalAgainstServer, DisabledCopyLocalTouchesNoFile)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1,one\n");
    const std::string exceptions = dir.write("exceptions.txt", "kept\n");
    ConnPtr conn = Connect();
    PQsetCopyLocalDisabled(conn.get(), 1);

    EXPECT_EQ(RunLoad(conn.get(), Statement(dir, "'" + input + "'"), true),
              "Copy local has been disabled on this connection");
    EXPECT_EQ(Content(exceptions), "kept\n");
    EXPECT_FALSE(Exists(dir.path("rejected.txt")));
    EXPECT_EQ(QueryValue(conn.get(), "SELECT count(*) FROM t"), "0");
}

TEST_F(CopyLocalAgainstServer, ServerAskingForAFileTheStatementDidNotNameIsRefused)
{
    const std::string foreign = Env("KESTOVA_TEST_COPY_FOREIGN_FILE");
    if (Env("KESTOVA_TEST_COPY_FAULT_PORT").empty() || foreign.empty())
    {
        GTEST_SKIP() << "no COPY LOCAL fault server";
    }
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1,one\n");
    {
        std::ofstream(foreign, std::ios::binary) << "secret\n";
    }
    ConnPtr conn = Connect(Env("KESTOVA_TEST_COPY_FAULT_PORT"));

    EXPECT_EQ(RunLoad(conn.get(), Statement(dir, "'" + input + "'"), true),
              "COPY LOCAL: the server asked for the client file [" + foreign + "], which the statement does not name");
    EXPECT_EQ(Content(foreign), "secret\n");
    EXPECT_FALSE(Exists(dir.path("rejected.txt")));
    // The refusal was reported; the session goes on with nothing loaded.
    EXPECT_EQ(QueryValue(conn.get(), "SELECT count(*) FROM t"), "0");
}

TEST_F(CopyLocalAgainstServer, QueuedCloseGoesAheadOfTheLoad)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1,one\n");
    ConnPtr conn = Connect();
    pg_result* prepared = PQprepare(conn.get(), "_PLAN_closed", "SELECT 1", 0, NULL);
    ASSERT_EQ(PQresultStatus(prepared), PGRES_COMMAND_OK) << PQerrorMessage(conn.get());
    PQclear(prepared);

    ASSERT_EQ(PQsendClosePrepared(conn.get(), "_PLAN_closed"), 1);
    EXPECT_EQ(RunLoad(conn.get(), Statement(dir, "'" + input + "'"), true), "COPY 1 1");
    EXPECT_EQ(QueryValue(conn.get(), "SELECT b FROM t"), "one");
    pg_result* described = PQdescribePrepared(conn.get(), "_PLAN_closed");
    EXPECT_STREQ(PQresultErrorField(described, 'C'), "26000");
    PQclear(described);
}
