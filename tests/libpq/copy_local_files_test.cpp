/*
 * Exercises the client's side of a COPY LOCAL load without a connection: which files a load may
 * read and write, how an opened client file fails or waits, and which file names a statement
 * holds. Most cases build a request, hand it to verifyFiles and compare either the answer or the
 * text of the exception, where an empty text means the request passed. The tests that use files
 * work in a temporary folder of their own. Within a test the table cases run in order on that one
 * folder, so a case that left a file behind or changed one would disturb those after it.
 */
#include "Bulkload/Bulkload.h"
#include "Bulkload/ClientFile.h"
#include "Bulkload/StatementFiles.h"
#include "CopyLocalFiles.h"
#include "Errors/ClientException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <future>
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
// An empty output name stands for a load without that file. A request with rejected data only has
// to pass "" for the exceptions first.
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
        // The answer is dropped, as only the failure matters here. An exception of another type is
        // not caught, so it fails the test instead of passing for a message.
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
    // Written in the reverse of the expected order, so an answer in order of creation would not
    // pass.
    dir.write("b.csv", "12345");
    dir.write("a.csv", "1");
    const std::string single = dir.write("single.txt", "abc");
    ASSERT_EQ(symlink(single.c_str(), dir.path("link.txt").c_str()), 0);

    const Verify answer = Bulkload::verifyFiles(Request({dir.path("*.csv"), dir.path("link.txt")}));

    EXPECT_EQ(answer.files, (std::vector<std::string>{dir.path("a.csv"), dir.path("b.csv"), dir.path("link.txt")}));
    // Each size stands at the index of its name. The link counts 3, the bytes of "abc" in its
    // target, not the length of the path that the link itself stores.
    EXPECT_EQ(answer.sizes, (std::vector<int64_t>{1, 5, 3}));
    EXPECT_TRUE(answer.exceptionsFile.empty());
    EXPECT_TRUE(answer.rejectedFile.empty());
}

TEST(CopyLocalFileChecks, EmptyRequestGivesEmptyAnswer)
{
    // An empty list of inputs passes, unlike a pattern that matches nothing, which is an error.
    const Verify answer = Bulkload::verifyFiles(Verify());
    EXPECT_TRUE(answer.files.empty());
    EXPECT_TRUE(answer.sizes.empty());
}

// Each names the file, and the system's reason where the system gives one.
TEST(CopyLocalFileChecks, InputsThatCannotBeLoadedAreNamedInTheError)
{
    TempFolder dir;
    ASSERT_EQ(mkdir(dir.path("folder").c_str(), 0700), 0);
    // The link names itself, so following it never arrives at a file and the system gives up with
    // the "Too many levels" error.
    ASSERT_EQ(symlink(dir.path("loop").c_str(), dir.path("loop").c_str()), 0);
    const std::string plain = dir.write("plain.txt", "1\n");
    ASSERT_EQ(mkfifo(dir.path("pipe").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path has to fit the short fixed array sun_path: a longer one would be cut, and the
    // socket would be bound under another name than its case asks for.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", dir.path("sock").c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // A pattern without a match fails like a missing file, with the pattern itself in the message.
    // A name below plain.txt goes on past a regular file, hence "Not a directory". The folder and
    // the socket do exist, so the message tells their kind instead of a system error.
    const struct
    {
        std::string input;
        std::string failure;
    } cases[] = {
        {dir.path("*.none"), "Could not open file [" + dir.path("*.none") + "] for reading: No such file or directory"},
        {dir.path("missing.csv"),
         "Could not open file [" + dir.path("missing.csv") + "] for reading: No such file or directory"},
        {dir.path("loop"), "Could not open file [" + dir.path("loop") + "] for reading: Too many levels of symbolic links"},
        {plain + "/x", "Could not open file [" + plain + "/x] for reading: Not a directory"},
        {dir.path("folder"), dir.path("folder") + " is a directory."},
        {dir.path("sock"), dir.path("sock") + " is a socket."},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FailureOf(Request({c.input})), c.failure) << c.input;
    }
    close(sock);
    if (geteuid() != 0)
    {
        // Root passes every permission: a refusal can only be seen without it.
        const std::string locked = dir.path("folder/locked");
        ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
        dir.write("folder/locked/in.csv", "1\n");
        // Mode 0 comes after in.csv is written, since nothing could be made in the folder later.
        // It takes away both search and read permission: the plain name fails as a file that
        // cannot be opened, the pattern as a folder that cannot be listed, each with its own
        // message.
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);
        EXPECT_EQ(FailureOf(Request({locked + "/in.csv"})),
                  "Could not open file [" + locked + "/in.csv] for reading: Permission denied");
        EXPECT_EQ(FailureOf(Request({locked + "/*"})),
                  "Read error when expanding glob: [" + locked + "/*]: Permission denied");
        // Without its permissions back, the folder could not be emptied by a user other than root.
        chmod(locked.c_str(), 0700);
    }

    // A named pipe has no size: it is sent as the smallest int64.
    const Verify answer = Bulkload::verifyFiles(Request({dir.path("pipe")}));
    EXPECT_EQ(answer.sizes, (std::vector<int64_t>{std::numeric_limits<int64_t>::min()}));
}

TEST(CopyLocalFileChecks, SameOutputNameFailsBeforeAnyFileIsTouched)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1\n");
    const std::string out = dir.path("out.txt");

    // Equal names have a message of their own, which ends in a space. Different names that lead to
    // one file get another message, with both names in it.
    EXPECT_EQ(FailureOf(Request({input}, out, out)),
              "COPY LOCAL: exceptions and rejected_data can not be the same filename ");
    EXPECT_FALSE(Exists(out));

}

// Both would be emptied and written in turn: one file is refused under any two names, made yet or
// not, before anything is touched; two files pass.
TEST(CopyLocalFileChecks, OutputsThatAreOneFileUnderTwoNamesAreRefused)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1\n");
    ASSERT_EQ(mkdir(dir.path("a").c_str(), 0700), 0);
    const std::string made = dir.write("a/made.txt", "kept\n");
    ASSERT_EQ(symlink(made.c_str(), dir.path("a/link.txt").c_str()), 0);
    // b leads to the folder a, so a/new.txt and b/new.txt would be one file although neither
    // exists. With no file to compare yet, only the folders they lead to can show it.
    ASSERT_EQ(symlink(dir.path("a").c_str(), dir.path("b").c_str()), 0);
    const struct
    {
        std::string exceptions;
        std::string rejected;
        bool same;
    } cases[] = {
        {dir.path("a/new.txt"), dir.path("a/./new.txt"), true},
        {dir.path("a/new.txt"), dir.path("b/new.txt"), true},
        {made, dir.path("a/../a/made.txt"), true},
        {made, dir.path("a/link.txt"), true},
        {dir.path("a/new.txt"), dir.path("a/other.txt"), false},
        {made, dir.path("a/new.txt"), false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FailureOf(Request({input}, c.exceptions, c.rejected)),
                  c.same ? "COPY LOCAL: exceptions and rejected_data can not be the same file: [" + c.exceptions +
                               "] is [" + c.rejected + "]"
                         : "")
            << c.exceptions << " " << c.rejected;
        EXPECT_EQ(Content(made), "kept\n");
        // Holds after the passing cases too. A new.txt made by one case would also turn the later
        // "not made yet" cases into cases with an existing file.
        EXPECT_FALSE(Exists(dir.path("a/new.txt")));
    }
}

TEST(CopyLocalFileChecks, ChecksLeaveTheOutputFilesAsTheyWere)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1\n");
    // One output exists with content and the other does not, so emptying or removing shows on the
    // first and creating shows on the second.
    const std::string exceptions = dir.write("exceptions.txt", "earlier load's exceptions\n");
    const std::string rejected = dir.path("rejected.txt");

    // Passing, or failing on an input, the checks neither empty, remove nor create an output file.
    EXPECT_EQ(FailureOf(Request({input}, exceptions, rejected)), "");
    EXPECT_EQ(FailureOf(Request({dir.path("missing")}, exceptions, rejected)),
              "Could not open file [" + dir.path("missing") + "] for reading: No such file or directory");
    EXPECT_EQ(Content(exceptions), "earlier load's exceptions\n");
    EXPECT_FALSE(Exists(rejected));
}

TEST(CopyLocalFileChecks, AnOutputFileThatIsAnInputIsRefusedBeforeAnythingIsTouched)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1,one\n");
    ASSERT_EQ(mkdir(dir.path("links").c_str(), 0700), 0);
    // The links lie in a subfolder so that the pattern *.csv matches in.csv alone, and the last
    // case can name it as the input.
    const std::string hard = dir.path("links/hard.csv");
    const std::string soft = dir.path("links/soft.csv");
    ASSERT_EQ(link(input.c_str(), hard.c_str()), 0);
    ASSERT_EQ(symlink(input.c_str(), soft.c_str()), 0);

    // The message quotes names as the request gave them, not resolved: with soft.csv as input it
    // says soft.csv. For a pattern it gives the matched file, here in.csv.
    const struct
    {
        std::string input;
        std::string exceptions;
        std::string rejected;
        std::string failure;
    } cases[] = {
        {input, "", input, "COPY LOCAL: the rejected-data file [" + input + "] is the input file [" + input + "]"},
        {input, dir.path("./in.csv"), "",
         "COPY LOCAL: the exceptions file [" + dir.path("./in.csv") + "] is the input file [" + input + "]"},
        {input, "", hard, "COPY LOCAL: the rejected-data file [" + hard + "] is the input file [" + input + "]"},
        {soft, input, "", "COPY LOCAL: the exceptions file [" + input + "] is the input file [" + soft + "]"},
        {dir.path("*.csv"), dir.path("out.txt"), soft,
         "COPY LOCAL: the rejected-data file [" + soft + "] is the input file [" + input + "]"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FailureOf(Request({c.input}, c.exceptions, c.rejected)), c.failure);
        EXPECT_EQ(Content(input), "1,one\n") << c.failure;
        EXPECT_FALSE(Exists(dir.path("out.txt"))) << c.failure;
    }
}

TEST(CopyLocalClientFiles, AnOutputFileThatCannotBeOpenedForWritingFailsAtOnce)
{
    TempFolder dir;
    ASSERT_EQ(mkdir(dir.path("folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    const struct
    {
        std::string name;
        std::string failure;
    } cases[] = {
        {dir.path("folder"), "Could not open file [" + dir.path("folder") + "] for writing: Is a directory"},
        {dir.path("no-such-folder/out.txt"),
         "Could not open file [" + dir.path("no-such-folder/out.txt") + "] for writing: No such file or directory"},
        {dir.path("fifo"), "Could not open file [" + dir.path("fifo") + "] for writing: no process reads this FIFO"},
    };
    for (const auto& c : cases)
    {
        try
        {
            // NULL passes no cancel flag, so nothing here could end a wait for a FIFO reader: the
            // constructor itself has to throw.
            Protocol::ClientFile file(c.name, Protocol::ClientFile::Output, NULL);
            ADD_FAILURE() << "opened " << c.name;
        }
        catch (const ClientException& e)
        {
            EXPECT_EQ(e.message, c.failure);
            EXPECT_NE(e.line, 0);
            // The exception also carries the source position of the throw. The search accepts a
            // path in front of the file name.
            EXPECT_NE(e.file.find("ClientFile"), std::string::npos) << e.file;
        }
    }
}

// A FIFO nobody feeds or reads would hold the load forever: a cancel from another thread ends the
// wait.
TEST(CopyLocalClientFiles, AWaitOnAClientFileEndsWhenTheLoadIsCancelled)
{
    TempFolder dir;
    const std::string in = dir.path("in.fifo");
    const std::string out = dir.path("out.fifo");
    ASSERT_EQ(mkfifo(in.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
    // A reader that never reads: the writer fills the FIFO and then waits.
    const int idleReader = open(out.c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets this open return although nobody writes yet. With a reader present, the
    // output case gets past opening and waits in its write.
    ASSERT_GE(idleReader, 0);
    std::atomic<bool> cancelled(false);
    const struct
    {
        std::string name;
        std::function<void()> use;
    } cases[] = {
        {in,
         [&] {
             Protocol::ClientFile file(in, Protocol::ClientFile::Input, &cancelled);
             uint8_t bytes[16];
             file.read(bytes, sizeof bytes);
         }},
        {out,
         [&] {
             Protocol::ClientFile file(out, Protocol::ClientFile::Output, &cancelled);
             // 4 << 20 is 4,194,304 bytes, far more than a FIFO holds by default, so the write
             // cannot finish while nobody reads.
             const std::vector<uint8_t> rows(4 << 20, 'x');
             file.write(rows.data(), rows.size());
         }},
    };
    for (const auto& c : cases)
    {
        // The case before leaves the flag set. It has to be cleared before the thread starts, or
        // the next wait would end at once and the timeout check would fail.
        cancelled = false;
        // launch::async forces a thread of its own; a deferred call would not report a timeout.
        // The future's destructor joins that thread, so a wait that ignored the cancel would still
        // hold the test after the failed assertion.
        std::future<std::string> waiting = std::async(std::launch::async, [&] {
            try
            {
                c.use();
                return std::string("done");
            }
            catch (const ClientException& e)
            {
                return e.message;
            }
        });
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << c.name;
        cancelled = true;
        ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.name;
        EXPECT_EQ(waiting.get(), "COPY LOCAL cancelled at the client file [" + c.name + "]");
    }
    // Kept open until both cases are over: without a reader the output case would fail at opening
    // instead of waiting.
    close(idleReader);
}

TEST(CopyLocalStatementFiles, FindsTheLiteralsAfterFromLocalExceptionsAndRejectedData)
{
    // Keywords match in either case and across extra spaces. Escapes are decoded: 'it''s.csv'
    // gives it's.csv, and E'/d/r\'q' gives /d/r'q. Dollar quotes count as literals, while words
    // inside comments, quoted identifiers or other literals are not keywords. A U& literal yields
    // no name, and neither does STDIN or a FROM without LOCAL.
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
