/*
 * Tests client-side loading of files into a table, from reading a file into a buffer up to a whole
 * COPY statement. The readBinary tests work on files in a temporary folder and need no server. The
 * connection tests write their input there, pass a statement to Load, and compare the command
 * status, the table's row count and the files written back. Load depends on its order: the copy
 * result and the copy channel live in the connection, and each step uses what the one before left
 * there.
 */
#include "Bulkload/Bulkload.h"
#include "Bulkload/ClientFile.h"
#include "Bulkload/Connection.h"
#include "Errors/ClientException.h"
#include "KPGConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Kestova::KPGConnection;
using Kestova::KPGResult;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    // getenv returns null for an unset variable, which a std::string must not be built from, so
    // unset and empty look the same to callers.
    return value ? value : "";
}

class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kestova-copy-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made ? made : "";
    }
    ~TempFolder()
    {
        // The overload with an error code is used so that a failed removal cannot throw out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string path(const std::string& name) const { return m_path + "/" + name; }
    std::string write(const std::string& name, const std::string& content) const
    {
        // The stream is a temporary that closes at the end of this statement, so the content is on
        // file before the path goes back to the caller.
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }
    std::string read(const std::string& name) const
    {
        std::ostringstream text;
        // A file that does not exist gives an empty string here, the same as an empty file.
        text << std::ifstream(path(name), std::ios::binary).rdbuf();
        return text.str();
    }

private:
    std::string m_path;
};

TEST(ReadBinaryTest, FillsWholeWindowsUntilEndOfFile)
{
    struct Case {
        size_t size;
        std::vector<uint64_t> fills;
    };
    // 300000 bytes are two full windows of 131072 and a rest of 37856. A file of exactly one
    // window still needs a second read, which returns 0 and marks the end.
    const Case cases[] = {{300000, {131072, 131072, 37856, 0}}, {131072, {131072, 0}}, {0, {0}}};
    TempFolder dir;
    for (const Case& c : cases) {
        Protocol::ClientFile file(dir.write("in.csv", std::string(c.size, 'x')), Protocol::ClientFile::Input, nullptr);
        Protocol::ByteBuffer buffer(Protocol::ByteBuffer::kStandardCapacity, Protocol::ByteBuffer::kStandardMaxCapacity);
        std::vector<uint64_t> fills;
        do {
            // Without the reset the next read would meet a full buffer, which readBinary refuses.
            buffer.reset();
            Kestova::readBinary(file, buffer);
            // The closing zero is recorded too, so every expected list ends in 0.
            fills.push_back(buffer.length);
        } while (buffer.length > 0);
        EXPECT_EQ(fills, c.fills) << "file of " << c.size << " bytes";
        EXPECT_EQ(buffer.capacity, 131072u) << "the window grew";
    }
}

TEST(ReadBinaryTest, FullBufferIsRefused)
{
    TempFolder dir;
    Protocol::ClientFile file(dir.write("in.csv", "x"), Protocol::ClientFile::Input, nullptr);
    Protocol::ByteBuffer buffer(16, 16);
    // Marking the buffer as full is enough; its bytes are never looked at.
    buffer.length = buffer.capacity;
    try {
        Kestova::readBinary(file, buffer);
        FAIL() << "a full buffer was filled";
    } catch (const ClientException& error) {
        EXPECT_EQ(error.message, "No space in file buffer.");
    }
}

// Loads against the test server that scripts/testserver-up starts.
class CopyLocalConnectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (Env("KESTOVA_TEST_PORT").empty()) {
            GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
        }
        connection.Setup(Env("KESTOVA_TEST_HOST"), Env("KESTOVA_TEST_PORT"), "kestova", "trust_user", "");
        connection.SetSSLMode("disable");
        ASSERT_TRUE(connection.Connect()) << connection.GetErrorMessage();
        // A temporary table belongs to its session, so each test starts with an empty t and other
        // connections cannot see it.
        connection.Execute("CREATE TEMP TABLE t (a int, b text)");
    }

    // Sends the statement, answers its file list and serves the load; returns the command status.
    std::string Load(const std::string& statement)
    {
        // The result goes into the connection's own slot, because the later steps and the final
        // status work on that slot and not on a local copy.
        connection.GetCopyResult() = connection.ExecuteLarge(statement);
        EXPECT_EQ(connection.GetCopyResult().GetResultStatus(), PGRES_COPY_MESSAGE);
        connection.OpenCopyChannel(statement);
        Protocol::Connection* channel = connection.GetCopyChannel();
        Protocol::VerifyLoadFiles request;
        // The length of the copy message comes from the result, which is why the result has to be
        // stored before this read.
        channel->readMessage(request, connection.GetCopyResult().GetResultLength());
        // The server's file list must be answered before ExecuteCopy starts to serve the files.
        channel->sendMessage(Protocol::Bulkload::verifyFiles(request));
        connection.ExecuteCopy();
        connection.CloseCopyChannel();
        return connection.GetCopyResult().GetCommandStatus();
    }

    // Runs on the connection that did the load, the one session in which t exists.
    std::string Count()
    {
        KPGResult count = connection.Execute("SELECT count(*) FROM t");
        return count.GetCellValue(0, 0);
    }

    KPGConnection connection;
    TempFolder dir;
};

TEST_F(CopyLocalConnectionTest, LoadsFilesOfEverySizeAndWritesRejectedRowsBack)
{
    std::string big;
    // Grows past 300000 bytes, so this file alone takes more than two windows of 131072.
    for (int row = 0; big.size() < 300000; ++row) {
        big += std::to_string(row) + ",some text to fill the file\n";
    }
    dir.write("a.csv", big);
    dir.write("b.csv", "");
    // Two of the three rows have text where column a wants an int, so one row loads and two are
    // rejected.
    dir.write("c.csv", "x,bad\n1,one\ny,bad too\n");
    const std::string statement = "COPY t FROM LOCAL '" + dir.path("*.csv") + "' EXCEPTIONS '" +
                                  dir.path("exceptions.txt") + "' REJECTED DATA '" + dir.path("rejected.txt") + "'";

    // One row for each newline in the big file, plus the single good row of c.csv; the empty b.csv
    // adds nothing.
    const std::string rows = std::to_string(std::count(big.begin(), big.end(), '\n') + 1);
    EXPECT_EQ(Load(statement), "COPY " + rows);
    EXPECT_EQ(Count(), rows);
    EXPECT_EQ(dir.read("rejected.txt"), "x,bad\ny,bad too\n");
    EXPECT_NE(dir.read("exceptions.txt").find(dir.path("c.csv")), std::string::npos);
    // Closing the channel must also clear the pointer the connection hands out.
    EXPECT_EQ(connection.GetCopyChannel(), nullptr);
}

TEST_F(CopyLocalConnectionTest, AfterTheLoadTheConnectionRunsStatements)
{
    dir.write("a.csv", "1,one\n2,two\n");
    EXPECT_EQ(Load("COPY t FROM LOCAL '" + dir.path("a.csv") + "'"), "COPY 2");
    EXPECT_EQ(Count(), "2");
}

} // namespace
