// The native row stream against the test server that scripts/testserver-up starts: what its
// describe offers for an INSERT, and a stream of rows loaded into its database.

#include "Bulkload/Bulkload.h"
#include "Bulkload/Connection.h"
#include "Errors/ServerException.h"
#include "KNativeRowWriter.h"
#include "KPGConnection.h"
#include "KRejectedRows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Kestova::KNativeRowWriter;
using Kestova::KPGConnection;
using Kestova::KPGResult;
using Row = std::vector<std::optional<std::string>>;

// An unset variable reads as empty, since a std::string must not be built from a null pointer.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Holds one session per test and the steps of a load in their required order: Open, one or more
// calls of Batch with the header in the first, then Finish. Query reads the table once the
// connection is out of copy mode.
class NativeStreamServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test meets an unconnected
        // session.
        if (Env("KESTOVA_TEST_PORT").empty()) {
            GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
        }
        connection.Setup(Env("KESTOVA_TEST_HOST"), Env("KESTOVA_TEST_PORT"), "kestova", "trust_user", "");
        connection.SetSSLMode("disable");
        ASSERT_TRUE(connection.Connect()) << connection.GetErrorMessage();
        // A temporary table belongs to this session, so tests can't see each other's rows. The
        // varchar(5) column gives them a value the server rejects for its length.
        connection.Execute("CREATE TEMP TABLE bulk (n int, word text, note varchar(5))");
    }

    // Opens the stream as a batch insert does: the statement, an empty verified list, and the
    // server's invitation to stream.
    void Open(const std::string& command)
    {
        // The result is stored in the connection because the channel steps read it again: its
        // length sizes the first message here, and Finish takes the command status from it.
        connection.GetCopyResult() = connection.ExecuteLarge(command);
        ASSERT_EQ(connection.GetCopyResult().GetResultStatus(), PGRES_COPY_MESSAGE)
            << connection.GetCopyResult().GetResultErrorMessage();
        connection.OpenCopyChannel("");
        Protocol::Connection* channel = connection.GetCopyChannel();
        Protocol::VerifyLoadFiles request;
        channel->readMessage(request, connection.GetCopyResult().GetResultLength());
        // The statement names STDIN and no files, so the answer sent back carries an empty list.
        // The server waits for this answer before it invites the stream.
        const Protocol::VerifyLoadFiles answer = Protocol::Bulkload::verifyFiles(request);
        EXPECT_TRUE(answer.files.empty());
        channel->sendMessage(answer);
        int32_t length = 0;
        ASSERT_EQ(channel->recvMessage(length), MessageType::InitiateStdinLoad);
        Protocol::InitiateStdinLoad initiate;
        // The invitation's content isn't used, but its body has to be read off the channel before
        // the next message can be received.
        channel->readMessage(initiate, length);
    }

    // Sends the rows (after the header when given) and returns the rejected row numbers.
    std::vector<int64_t> Batch(const std::vector<Row>& rows, bool header)
    {
        Protocol::Connection* channel = connection.GetCopyChannel();
        const KNativeRowWriter writer(3);
        Protocol::ByteBuffer buffer;
        if (header) {
            writer.WriteHeader(buffer);
            // The header travels as a data message of its own, and the reset lets the same buffer
            // start the first row at length zero.
            channel->sendData(buffer);
            buffer.reset();
        }
        for (const Row& row : rows) {
            std::vector<int32_t> totals;
            std::vector<int32_t> counts;
            for (const auto& value : row) {
                totals.push_back(value ? static_cast<int32_t>(value->size()) : -1);
                // An empty string still counts as one piece, which makes it differ from NULL.
                counts.push_back(value ? 1 : 0);
            }
            writer.BeginRow(buffer, totals.data(), counts.data());
            for (const auto& value : row) {
                if (value) {
                    KNativeRowWriter::AppendValueLength(buffer, static_cast<int32_t>(value->size()));
                    KNativeRowWriter::AppendBytes(buffer, value->data(), static_cast<int32_t>(value->size()));
                }
            }
            channel->sendData(buffer);
            buffer.reset();
        }
        // Ending the batch asks the server to report on it; without this message the receive loop
        // below would wait for an answer that isn't due.
        channel->sendMessage(Protocol::EndOfBatch());
        std::vector<int64_t> rejected;
        int32_t length = 0;
        // Rejections may arrive in zero or more WriteFile messages, appended to one list. The
        // first message of another type ends the loop, and its length, already in the variable,
        // goes to finishMessage.
        while (channel->recvMessage(length) == MessageType::WriteFile) {
            Protocol::WriteFile answer;
            channel->readMessage(answer, length);
            // A result of 0 means that no partial number was left at the end of the message.
            EXPECT_EQ(Kestova::ReadRejectedRowNumbers(answer.data, rejected), 0u);
        }
        channel->finishMessage(MessageType::EndofBatch, length);
        return rejected;
    }

    std::string Finish()
    {
        // The order matters: the end of load goes over the channel, the final result is awaited,
        // and then the channel is closed. The status, such as "COPY 1001", is read last.
        connection.GetCopyChannel()->sendMessage(Protocol::EndOfLoad());
        connection.WaitForCopyResult();
        connection.CloseCopyChannel();
        return connection.GetCopyResult().GetCommandStatus();
    }

    std::string Query(const std::string& text)
    {
        KPGResult result = connection.Execute(text);
        const char* value = result.GetCellValue(0, 0);
        // The string is built before the result goes out of scope. A NULL cell and the text "NULL"
        // look alike to the caller.
        return value ? value : "NULL";
    }

    KPGConnection connection;
};

TEST_F(NativeStreamServerTest, DescribeOffersTheStreamOnlyForInsertsOfParameters)
{
    struct Case {
        const char* insert;
        const char* command;
    };
    // An empty command means no offer. The stream is offered where every value is a bare parameter
    // in a single row; a constant, an expression, a second row or RETURNING rules it out. Without
    // a column list the command names the leading columns, here n and word for two parameters.
    const Case cases[] = {
        {"INSERT INTO bulk (n, word, note) VALUES (?, ?, ?)", "COPY bulk (n, word, note) FROM LOCAL STDIN NATIVE AUTO"},
        {"insert into bulk values (?, ?);", "COPY bulk (n, word) FROM LOCAL STDIN NATIVE AUTO"},
        {"INSERT INTO bulk (\"word\") VALUES (?)", "COPY bulk (\"word\") FROM LOCAL STDIN NATIVE AUTO"},
        {"INSERT INTO bulk (n, word) VALUES (?, 'x')", ""},
        {"INSERT INTO bulk (n) VALUES (? + 1)", ""},
        {"INSERT INTO bulk (n) VALUES (?), (?)", ""},
        {"INSERT INTO bulk (n) VALUES (?) RETURNING n", ""},
        {"INSERT INTO bulk (n) VALUES (1)", ""},
    };
    int plan = 0;
    for (const Case& c : cases) {
        // Each description gets its own plan name, as the plans stay open in the session and a
        // name can't be prepared twice.
        Kestova::KPGDescribeResult description = connection.Prepare("bulk_plan" + std::to_string(++plan), c.insert);
        const char* command = description.GetStreamingCommand(0);
        EXPECT_EQ(std::string(command ? command : ""), c.command) << c.insert;
    }
}

TEST_F(NativeStreamServerTest, LoadsBatchesAndReportsRejectedRowsByStreamNumber)
{
    // An ASSERT inside Open returns from Open alone, so this wrapper is what stops the test when
    // opening fails.
    ASSERT_NO_FATAL_FAILURE(Open("COPY bulk (n, word, note) FROM LOCAL STDIN NATIVE AUTO"));
    std::vector<Row> first;
    for (int n = 1; n <= 1000; ++n) {
        first.push_back({std::to_string(n), "word\t" + std::to_string(n) + "\\N\n", std::nullopt});
    }
    // Index 499 is stream row 500, the one the server can't convert to int. Index 9 carries two
    // NULLs and an empty string, to be told apart after loading.
    first[499][0] = "not a number";
    first[9] = {std::nullopt, std::nullopt, std::string("")};
    EXPECT_EQ(Batch(first, true), (std::vector<int64_t>{500}));

    // Row numbers go on counting over the stream.
    const std::vector<Row> second = {{std::string("2001"), std::string(""), std::string("short")},
                                     {std::string("2002"), std::nullopt, std::string("too long")},
                                     {std::string("2003"), std::string("last"), std::nullopt}};
    // The first batch used numbers 1 to 1000 including its rejected row, so "too long", eight
    // characters for varchar(5), sits in row 1002.
    EXPECT_EQ(Batch(second, false), (std::vector<int64_t>{1002}));
    // A batch without rows still has to complete its exchange.
    EXPECT_EQ(Batch({}, false), (std::vector<int64_t>{}));

    // 1000 - 1 rows from the first batch and 3 - 1 from the second.
    EXPECT_EQ(Finish(), "COPY 1001");
    EXPECT_EQ(Query("SELECT count(*) FROM bulk"), "1001");
    EXPECT_EQ(Query("SELECT word FROM bulk WHERE n = 7"), "word\t7\\N\n");
    EXPECT_EQ(Query("SELECT count(*) FROM bulk WHERE n IS NULL AND word IS NULL AND note = ''"), "1");
    EXPECT_EQ(Query("SELECT count(*) FROM bulk WHERE n = 500 OR n = 2002"), "0");
    // Concatenation with NULL gives NULL, so "|short" also proves that the empty word was not
    // stored as NULL.
    EXPECT_EQ(Query("SELECT word || '|' || note FROM bulk WHERE n = 2001"), "|short");
}

TEST_F(NativeStreamServerTest, MalformedRowFailsTheStatementAndLoadsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open("COPY bulk (n, word, note) FROM LOCAL STDIN NATIVE AUTO"));
    Protocol::Connection* channel = connection.GetCopyChannel();
    Protocol::ByteBuffer buffer;
    // The header is valid and stays in the same buffer as the row, so that the row alone can cause
    // the error. Bitmap 0x60 marks columns two and three NULL; the first value takes 4 + 1 = 5
    // bytes while the row claims 6.
    KNativeRowWriter(3).WriteHeader(buffer);
    // A row length one byte longer than its one value.
    const std::string row("\x06\0\0\0" "\x60" "\x01\0\0\0" "7x", 11);
    std::memcpy(buffer.getAppendPtr(row.size()), row.data(), row.size());
    buffer.finishAppend(row.size());
    channel->sendData(buffer);
    channel->sendMessage(Protocol::EndOfBatch());
    int32_t length = 0;
    try {
        channel->recvMessage(length);
        // ADD_FAILURE doesn't leave the test, so the clean-up below still runs.
        ADD_FAILURE() << "the malformed row was taken";
    } catch (const ServerException& error) {
        EXPECT_NE(std::string(error.getMessage()).find("row length does not match"), std::string::npos)
            << error.getMessage();
        // The exception carries the server's result, which the catcher has to release.
        PQclear(error.result);
    }
    connection.CloseCopyChannel();
    // The failed statement's remaining answer is read off before the connection can take the query
    // that follows.
    connection.ReadResult();
    EXPECT_EQ(Query("SELECT count(*) FROM bulk"), "0");
}

} // namespace
