#include "Bulkload/Bulkload.h"
#include "Bulkload/StatementFiles.h"
#include "CopyLocalFiles.h"
#include "Errors/ClientException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sys/socket.h>
#include <sys/un.h>

using copylocaltest::Content;
using copylocaltest::Exists;
using copylocaltest::TempFolder;
using Protocol::Bulkload;
// The global MessageType enumerators share the message classes' names.
using Verify = Protocol::VerifyLoadFiles;

namespace
{
Verify Request(const std::vector<std::string>& files, const std::string& exceptions = "",
                        const std::string& rejected = "")
{
    Verify request;
    request.files = files;
    request.exceptionsFile = exceptions;
    request.rejectedFile = rejected;
    return request;
}

// The text of the ClientException that verifyFiles throws, or "" when it passes.
std::string FailureOf(const Verify& request)
{
    try
    {
        Bulkload::verifyFiles(request);
    }
    catch (const ClientException& e)
    {
        return e.message;
    }
    return "";
}
} // namespace

TEST(CopyLocalFileChecks, PatternsExpandSortedWithSizesAndLinksReportTheirTarget)
{
    TempFolder dir;
    dir.write("b.csv", "12345");
    dir.write("a.csv", "1");
    const std::string single = dir.write("single.txt", "abc");
    ASSERT_EQ(symlink(single.c_str(), dir.path("link.txt").c_str()), 0);

    const Verify answer = Bulkload::verifyFiles(Request({dir.path("*.csv"), dir.path("link.txt")}));

    EXPECT_EQ(answer.files, (std::vector<std::string>{dir.path("a.csv"), dir.path("b.csv"), dir.path("link.txt")}));
    EXPECT_EQ(answer.sizes, (std::vector<int64_t>{1, 5, 3}));
    EXPECT_TRUE(answer.exceptionsFile.empty());
    EXPECT_TRUE(answer.rejectedFile.empty());
}

TEST(CopyLocalFileChecks, EmptyRequestGivesEmptyAnswer)
{
    const Verify answer = Bulkload::verifyFiles(Verify());
    EXPECT_TRUE(answer.files.empty());
    EXPECT_TRUE(answer.sizes.empty());
}

TEST(CopyLocalFileChecks, InputsThatCannotBeLoadedAreNamedInTheError)
{
    TempFolder dir;
    ASSERT_EQ(mkdir(dir.path("folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.path("pipe").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", dir.path("sock").c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct
    {
        std::string input;
        std::string failure;
    } cases[] = {
        {dir.path("*.none"), "Could not open file [" + dir.path("*.none") + "] for reading"},
        {dir.path("missing.csv"), "Could not open file [" + dir.path("missing.csv") + "] for reading"},
        {dir.path("folder"), dir.path("folder") + " is a directory."},
        {dir.path("sock"), dir.path("sock") + " is a socket."},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FailureOf(Request({c.input})), c.failure) << c.input;
    }
    close(sock);

    // A named pipe has no size: it is sent as the smallest int64.
    const Verify answer = Bulkload::verifyFiles(Request({dir.path("pipe")}));
    EXPECT_EQ(answer.sizes, (std::vector<int64_t>{std::numeric_limits<int64_t>::min()}));
}

TEST(CopyLocalFileChecks, SameOutputNameFailsBeforeAnyFileIsTouched)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1\n");
    const std::string out = dir.path("out.txt");

    EXPECT_EQ(FailureOf(Request({input}, out, out)),
              "COPY LOCAL: exceptions and rejected_data can not be the same filename ");
    EXPECT_FALSE(Exists(out));

    // Two spellings of one file pass the name test.
    EXPECT_EQ(FailureOf(Request({input}, dir.path("a.txt"), dir.path("./a.txt"))), "");
}

TEST(CopyLocalFileChecks, OutputChecksStartEachLoadAfreshAndCreateNothing)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1\n");
    const std::string exceptions = dir.write("exceptions.txt", "earlier load's exceptions\n");
    const std::string rejected = dir.write("rejected.txt", "earlier load's rejected rows\n");

    // An earlier load's files are gone, so that what the load writes is its own.
    EXPECT_EQ(FailureOf(Request({input}, exceptions, "")), "");
    EXPECT_FALSE(Exists(exceptions));
    EXPECT_TRUE(Exists(rejected));

    // Even when the load then fails on its inputs; a name that does not exist yet stays absent.
    EXPECT_NE(FailureOf(Request({dir.path("missing")}, exceptions, rejected)), "");
    EXPECT_FALSE(Exists(exceptions));
    EXPECT_FALSE(Exists(rejected));
}

TEST(CopyLocalFileChecks, OutputThatCannotBeWrittenFails)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1\n");
    ASSERT_EQ(mkdir(dir.path("folder").c_str(), 0700), 0);
    for (const std::string& out : {dir.path("folder"), dir.path("no-such-folder/out.txt")})
    {
        EXPECT_EQ(FailureOf(Request({input}, "", out)), "Could not open file [" + out + "] for writing");
    }
    try
    {
        Bulkload::canCreate(dir.path("folder"));
        ADD_FAILURE() << "canCreate accepted a directory";
    }
    catch (const ClientException& e)
    {
        EXPECT_EQ(e.function, "canCreate");
        EXPECT_NE(e.line, 0);
        EXPECT_NE(e.file.find("Bulkload"), std::string::npos) << e.file;
    }
}

TEST(CopyLocalStatementFiles, FindsTheLiteralsAfterFromLocalExceptionsAndRejectedData)
{
    const struct
    {
        const char* statement;
        std::vector<std::string> inputs;
        std::vector<std::string> exceptions;
        std::vector<std::string> rejected;
    } cases[] = {
        {"COPY t FROM LOCAL '/d/a.csv', '/d/*.txt' DELIMITER ',' EXCEPTIONS '/d/e' REJECTED DATA '/d/r'",
         {"/d/a.csv", "/d/*.txt"}, {"/d/e"}, {"/d/r"}},
        {"copy t (a, b) from local 'it''s.csv' rejected  data E'/d/r\\'q'", {"it's.csv"}, {}, {"/d/r'q"}},
        {"COPY t FROM LOCAL $f$/d/x$f$ /* EXCEPTIONS '/etc/x' */ -- REJECTED DATA '/etc/y'\n", {"/d/x"}, {}, {}},
        {"COPY t FROM LOCAL STDIN DELIMITER '|'", {}, {}, {}},
        {"COPY \"local\" FROM '/srv/a' ; SELECT 'FROM LOCAL'", {}, {}, {}},
        {"COPY t FROM LOCAL U&'/d/a'", {}, {}, {}},
        {"INSERT INTO t VALUES ('/etc/passwd')", {}, {}, {}},
    };
    for (const auto& c : cases)
    {
        const Protocol::StatementFiles files(c.statement);
        EXPECT_EQ(files.inputs, c.inputs) << c.statement;
        EXPECT_EQ(files.exceptionsFiles, c.exceptions) << c.statement;
        EXPECT_EQ(files.rejectedFiles, c.rejected) << c.statement;
    }
}
