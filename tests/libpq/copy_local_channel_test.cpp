/*
 * Plays the server's side of COPY LOCAL from a script and checks the client's bytes, results and
 * files. The server first asks which files to load, the client answers with names and sizes, data
 * and end-of-batch messages alternate, and a normal query result closes the load. RunLoad() takes
 * a statement through that whole course, while other tests drive a Protocol::Connection step by
 * step to stop at a chosen message. A message header taken with recvMessage() has to be followed
 * by readMessage() or finishMessage() with the same length before the next one is received.
 */
#include "Bulkload/Bulkload.h"
#include "Bulkload/Connection.h"
#include "CopyLocalDriver.h"
#include "Errors/ClientException.h"
#include "Errors/ServerException.h"
#include "PeerConnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <stdexcept>

using copylocaltest::Content;
using copylocaltest::Exists;
using copylocaltest::TempFolder;
using namespace libpqtest;

namespace
{
// A connection as the driver runs it: non-blocking socket, buffer-limited results.
struct CopyConnection : PeerConnection
{
    // Adds O_NONBLOCK to the flags already set instead of overwriting them. Both settings are made
    // before a test sends its statement, so the load runs under them from the start.
    CopyConnection()
    {
        fcntl(conn->socket, F_SETFL, fcntl(conn->socket, F_GETFL) | O_NONBLOCK);
        conn->clientType = CLIENT_TYPE_BUFFER_LIMITED;
    }
};

Bytes CountColumn() { return RowDescription({{"count", 6}}); }

// Builds the server's opening question: a count, the input names, then the exceptions and
// rejected-data files. The last two strings are present even when the statement names no such
// file; they are then empty.
Bytes VerifyRequest(const std::vector<std::string>& files, const std::string& exceptions = "",
                    const std::string& rejected = "")
{
    WireMessage m('F');
    m.int16(static_cast<int16_t>(files.size()));
    for (const std::string& f : files)
    {
        m.str(f);
    }
    return m.str(exceptions).str(rejected);
}

// The client's answer uses the same type letter 'F' in the other direction and carries a 64-bit
// size with each name.
Bytes VerifyAnswer(const std::vector<std::pair<std::string, int64_t>>& files)
{
    WireMessage m('F');
    m.int16(static_cast<int16_t>(files.size()));
    for (const auto& f : files)
    {
        m.str(f.first).int64(f.second);
    }
    return m;
}

Bytes LoadNewFileMsg(const std::string& name) { return WireMessage('H').str(name); }
// The byte count inside the body is separate from the message length, and the data has no
// terminator. Tests use this to make the two disagree.
Bytes WriteFileMsg(const std::string& name, const Bytes& data)
{
    return WireMessage('O').str(name).int32(static_cast<int32_t>(data.size())).raw(data);
}
Bytes CopyData(const Bytes& data) { return WireMessage('d').raw(data); }
Bytes Bodiless(char type) { return WireMessage(type); }

// Answers the server's empty file list and takes its start of a load from the client.
void StartStdinLoad(Protocol::Connection& channel, pg_result* load)
{
    // The request arrives as the load result itself, so its length comes from PQmsglength() and
    // not from recvMessage().
    Protocol::VerifyLoadFiles request;
    channel.readMessage(request, PQmsglength(load));
    channel.sendMessage(Protocol::Bulkload::verifyFiles(request));
    int32_t length;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(channel.recvMessage(length), MessageType::InitiateStdinLoad);
    Protocol::InitiateStdinLoad start;
    channel.readMessage(start, length);
}

// Returns the command status and the loaded row count on success, such as "COPY 1 1", and the
// error text on failure, so tests can compare one string for both.
std::string RunLoad(CopyConnection& c, const std::string& statement)
{
    return copylocaltest::RunLoad(c.conn, statement, false);
}
} // namespace

TEST(CopyLocalChannel, LoadOfTwoFilesExchangesExactBytes)
{
    TempFolder dir;
    // Written in reverse order: the answer must list a.csv first, so the order of the glob's
    // matches does not depend on creation.
    dir.write("b.csv", "2,two\n");
    dir.write("a.csv", "1,one\n");
    const std::string rejected = dir.path("rejected.txt");
    const std::string statement = "COPY t FROM LOCAL '" + dir.path("*.csv") + "' REJECTED DATA '" + rejected + "'";

    CopyConnection c;
    // Both files hold six bytes, which is the size the answer reports. The server asks for them
    // one at a time and ends each batch with 'J', after any writes to the rejected-data file. The
    // write with an empty name carries data that must not end up in that file.
    c.peer.expect(Query(statement))
        .send(CountColumn() + VerifyRequest({dir.path("*.csv")}, "", rejected))
        .expect(VerifyAnswer({{dir.path("a.csv"), 6}, {dir.path("b.csv"), 6}}))
        .send(LoadNewFileMsg(dir.path("a.csv")))
        .expect(CopyData("1,one\n") + Bodiless('j'))
        .send(WriteFileMsg(rejected, "1,one\n") + WriteFileMsg("", "dropped") + Bodiless('J') +
              LoadNewFileMsg(dir.path("b.csv")))
        .expect(CopyData("2,two\n") + Bodiless('j'))
        .send(Bodiless('J') + Bodiless('c') + DataRow({"1"}) + CommandComplete("COPY 1") + ReadyForQuery());

    EXPECT_EQ(RunLoad(c, statement), "COPY 1 1");
    // No result may be left over, which shows that the client read up to the server's ready
    // message.
    EXPECT_EQ(PQgetResult(c.conn), nullptr);
    EXPECT_EQ(Content(rejected), "1,one\n");
    EXPECT_EQ(c.peer.finish(), "");
}

TEST(CopyLocalChannel, StreamExchangesEmptyVerifyReplyDataBatchAndEndOfLoad)
{
    const std::string statement = "COPY t FROM LOCAL STDIN NATIVE";
    // The explicit length is needed because the bytes contain NULs, which would end a plain string
    // literal early.
    const Bytes rejectedRow("\x02\0\0\0\0\0\0\0", 8);
    CopyConnection c;
    // The expected reply is spelled out in bytes: 'F', length 6 and a file count of 0. The length
    // counts its own four bytes and the two of the count, but not the type letter.
    c.peer.expect(Query(statement))
        .send(CountColumn() + VerifyRequest({}))
        .expect(Bytes("F\0\0\0\x06\0\0", 7))
        .send(WireMessage('G').byte(1).int16(0))
        .expect(CopyData("row one") + Bodiless('j'))
        .send(WriteFileMsg("", rejectedRow) + Bodiless('J'))
        .expect(Bodiless('c'))
        .send(DataRow({"0"}) + CommandComplete("COPY 0") + ReadyForQuery());

    Result load(PQexec(c.conn, statement.c_str()));
    ASSERT_EQ(PQresultStatus(load), PGRES_COPY_MESSAGE);
    Protocol::Connection channel(c.conn, load, statement);
    StartStdinLoad(channel, load);
    Protocol::ByteBuffer row;
    std::memcpy(row.getAppendPtr(7), "row one", 7);
    row.finishAppend(7);
    channel.sendData(row);
    // sendData() consumes the buffer, so the caller can fill it again for the next rows.
    EXPECT_EQ(row.getAvailable(), 0u);
    channel.sendMessage(Protocol::EndOfBatch());

    int32_t length;
    ASSERT_EQ(channel.recvMessage(length), MessageType::WriteFile);
    Protocol::WriteFile rejected;
    channel.readMessage(rejected, length);
    // A write with an empty file name is not bound for a file; its bytes are left in the message
    // for the caller.
    EXPECT_EQ(Bytes(reinterpret_cast<char*>(rejected.data.data), rejected.data.length), rejectedRow);
    ASSERT_EQ(channel.recvMessage(length), MessageType::EndofBatch);
    // End of batch has no body to read, but finishMessage() must still be called to move past it.
    channel.finishMessage(MessageType::EndofBatch, length);
    channel.sendMessage(Protocol::EndOfLoad());
    // The final result belongs to the caller, separately from the load result the channel was
    // built on.
    Result final(channel.waitForResult());
    EXPECT_STREQ(PQcmdStatus(final), "COPY 0");
    EXPECT_STREQ(PQgetvalue(final, 0, 0), "0");
    EXPECT_EQ(c.peer.finish(), "");
}

// Once a send fails part of the client's output is lost: the connection is given up, so that
// nothing later reads the server's next message as the answer to something else.
TEST(CopyLocalChannel, AFailedSendGivesTheConnectionUp)
{
    const std::string statement = "COPY t FROM LOCAL STDIN NATIVE";
    // Two ways to send during a load. They share one check, so both have to report failure by
    // throwing.
    const std::vector<std::pair<std::string, std::function<void(Protocol::Connection&, pg_conn*)>>> sends = {
        {"a row", [](Protocol::Connection& channel, pg_conn*) {
             Protocol::ByteBuffer row;
             std::memset(row.getAppendPtr(65536), 'x', 65536);
             row.finishAppend(65536);
             channel.sendData(row);
         }},
        {"an error report", [](Protocol::Connection&, pg_conn* conn) {
             // PQsendErrorMsg reports failure through a negative return value, which is turned
             // into an exception to match the other case.
             if (PQsendErrorMsg(conn, "file.cpp", 1, "read", "could not read") < 0)
             {
                 throw std::runtime_error("not sent");
             }
         }},
    };
    for (const auto& [what, send] : sends)
    {
        CopyConnection c;
        c.peer.expect(Query(statement))
            .send(CountColumn() + VerifyRequest({}))
            .expect(Bytes("F\0\0\0\x06\0\0", 7))
            .send(WireMessage('G').byte(1).int16(0))
            .stopReading();
        Result load(PQexec(c.conn, statement.c_str()));
        ASSERT_EQ(PQresultStatus(load), PGRES_COPY_MESSAGE);
        Protocol::Connection channel(c.conn, load, statement);
        StartStdinLoad(channel, load);
        // Waits until the script has worked through stopReading(). Without this the send could run
        // first and succeed.
        ASSERT_TRUE(c.peer.waitIdle());

        EXPECT_ANY_THROW(send(channel, c.conn)) << what;
        EXPECT_EQ(PQstatus(c.conn), CONN_PHASE_BAD) << what;
        EXPECT_EQ(c.peer.finish(), "") << what;
    }
}

TEST(CopyLocalChannel, BodyOnABodilessMessageIsAnErrorAndTheMessageIsSkipped)
{
    // Both types end with their length field, so the added 'x' is a body of one byte that does not
    // belong there.
    for (const char type : {'J', 'c'})
    {
        const std::string statement = "COPY t FROM LOCAL STDIN";
        CopyConnection c;
        c.peer.expect(Query(statement))
            .send(CountColumn() + VerifyRequest({}))
            .expect(VerifyAnswer({}))
            .send(WireMessage(type).byte('x').bytes() + Bodiless('J'));

        Result load(PQexec(c.conn, statement.c_str()));
        Protocol::Connection channel(c.conn, load, statement);
        Protocol::VerifyLoadFiles request;
        channel.readMessage(request, PQmsglength(load));
        channel.sendMessage(Protocol::Bulkload::verifyFiles(request));
        int32_t length;
        const MessageType received = channel.recvMessage(length);
        // The length handed out covers the body alone, without the four bytes of the length field.
        EXPECT_EQ(length, 1);
        try
        {
            channel.finishMessage(received, length);
            ADD_FAILURE() << "a body on " << type << " was accepted";
        }
        catch (const ClientException& e)
        {
            EXPECT_EQ(e.message, "message contents do not agree with length in message type " +
                                     Protocol::Message::strType(received));
        }
        // The complaint must not break the session: the bad message is skipped and the connection
        // stays ready to receive.
        EXPECT_EQ(c.conn->asyncStatus, ASYNC_STATUS_READY);
        // The next message is read normally.
        EXPECT_EQ(channel.recvMessage(length), MessageType::EndofBatch);
        EXPECT_EQ(c.peer.finish(), "");
    }
}

TEST(CopyLocalChannel, ServerErrorAtEachStepBecomesServerException)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1\n");
    const std::string statement = "COPY t FROM LOCAL '" + input + "'";
    // The same error is placed at three points of one load, and the client has to report it alike
    // wherever it waits for the server.
    const Bytes error = ErrorResponse("42P01", "relation \"t\" does not exist");
    const Bytes answer = VerifyAnswer({{input, 2}});
    const Bytes batch = CopyData("1\n") + Bodiless('j');

    // Where the error comes: instead of the file request, of the batch's end, of the final row.
    const std::vector<std::vector<std::pair<bool, Bytes>>> scripts = {
        {{true, error + ReadyForQuery()}},
        {{true, LoadNewFileMsg(input)}, {false, batch}, {true, error + ReadyForQuery()}},
        {{true, LoadNewFileMsg(input)}, {false, batch}, {true, Bodiless('J') + Bodiless('c') + error + ReadyForQuery()}},
    };
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        CopyConnection c;
        c.peer.expect(Query(statement)).send(CountColumn() + VerifyRequest({input})).expect(answer);
        for (const auto& step : scripts[i])
        {
            // True marks bytes the server sends, false bytes it expects from the client.
            step.first ? c.peer.send(step.second) : c.peer.expect(step.second);
        }
        EXPECT_NE(RunLoad(c, statement).find("relation \"t\" does not exist"), std::string::npos) << i;
        // The ready message after the error must have been consumed as well, or the next statement
        // would find it.
        EXPECT_EQ(PQgetResult(c.conn), nullptr) << i;
        EXPECT_EQ(c.peer.finish(), "") << i;
    }
}

// The load result stays with the caller whatever the server's closing answer makes the parser do:
// it is freed once, by its owner (the sanitizer build sees a second free or a use after it).
TEST(CopyLocalChannel, BrokenFinalAnswerFailsTheLoadAndLeavesTheLoadResultToItsOwner)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1\n");
    const std::string statement = "COPY t FROM LOCAL '" + input + "'";
    // The answers are a row with two fields for one column, an unexpected message type, a byte
    // left over behind the command tag, a length of 3 although the length field alone takes four
    // bytes, and no answer at all.
    const struct
    {
        Bytes answer;
        std::string error;
    } cases[] = {
        {DataRow({"1", "2"}) + ReadyForQuery(), "unexpected field count in \"D\" message"},
        {Bodiless('W') + ReadyForQuery(), "first received character was \"W\""},
        {WireMessage('C').str("COPY 1").byte(0) + ReadyForQuery(), "do not agree with length in message type \"C\""},
        {WireMessage('C').lengthOverride(3), "lost synchronization with server"},
        {Bytes(), "server closed the connection unexpectedly"},
    };
    for (const auto& k : cases)
    {
        CopyConnection c;
        c.peer.expect(Query(statement))
            .send(CountColumn() + VerifyRequest({input}))
            .expect(VerifyAnswer({{input, 2}}))
            .send(LoadNewFileMsg(input))
            .expect(CopyData("1\n") + Bodiless('j'))
            .send(Bodiless('J') + Bodiless('c') + k.answer);
        if (k.answer.empty())
        {
            // The empty answer stands for a server that goes away, so the script has to close the
            // socket itself.
            c.peer.closeConnection();
        }
        EXPECT_NE(RunLoad(c, statement).find(k.error), std::string::npos) << k.error;
        EXPECT_EQ(c.peer.finish(), "") << k.error;
    }
}

TEST(CopyLocalChannel, ServerReachesOnlyTheFilesTheStatementNames)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1\n");
    // Exists in the same folder but is not named in the statement, so any request that touches it
    // must be refused. Its content is checked after each case.
    const std::string secret = dir.write("secret.txt", "not for the server\n");
    const std::string exceptions = dir.write("exceptions.txt", "kept\n");
    const std::string rejected = dir.path("rejected.txt");
    const std::string statement = "COPY t FROM LOCAL '" + input + "' EXCEPTIONS '" + exceptions +
                                  "' REJECTED DATA '" + rejected + "'";
    const Bytes answer = VerifyAnswer({{input, 2}});
    const Bytes batch = CopyData("1\n") + Bodiless('j');

    // One request the client must refuse: request is the server's opening question, rest the
    // exchange up to the forbidden message, and failure the complete text expected from RunLoad().
    const struct
    {
        const char* what;
        Bytes request;
        std::vector<std::pair<bool, Bytes>> rest;
        std::string failure;
        // The answer started the load, which starts the statement's output files afresh.
        bool started = false;
    } cases[] = {
        {"an input the statement does not name", VerifyRequest({input, secret}, exceptions, rejected), {},
         "COPY LOCAL: the server asked for the client file [" + secret + "], which the statement does not name"},
        {"a glob the statement does not name", VerifyRequest({dir.path("*")}, exceptions, rejected), {},
         "COPY LOCAL: the server asked for the client file [" + dir.path("*") + "], which the statement does not name"},
        {"another exceptions file", VerifyRequest({input}, secret, rejected), {},
         "COPY LOCAL: the server named the exceptions file [" + secret + "], which the statement does not name"},
        {"the exceptions file as rejected-data file", VerifyRequest({input}, "", exceptions), {},
         "COPY LOCAL: the server named the rejected-data file [" + exceptions +
             "], which the statement does not name"},
        {"a file request beyond the verified list", VerifyRequest({input}, exceptions, rejected),
         {{false, answer}, {true, LoadNewFileMsg(secret)}},
         "COPY LOCAL: the server asked for the client file [" + secret +
             "], which is not among the files verified for this load",
         true},
        {"a write to another file", VerifyRequest({input}, exceptions, rejected),
         {{false, answer}, {true, LoadNewFileMsg(input)}, {false, batch}, {true, WriteFileMsg(secret, "overwritten")}},
         "COPY LOCAL: the server asked to write the client file [" + secret +
             "], which the statement does not name as its exceptions or rejected-data file",
         true},
    };
    // The first four cases fail on the opening question, before the client has answered or touched
    // a file. The last two get past it with a valid list, so the later messages must be checked on
    // their own.
    for (const auto& k : cases)
    {
        CopyConnection c;
        c.peer.expect(Query(statement)).send(CountColumn() + k.request);
        for (const auto& step : k.rest)
        {
            step.first ? c.peer.send(step.second) : c.peer.expect(step.second);
        }
        EXPECT_EQ(RunLoad(c, statement), k.failure) << k.what;
        EXPECT_EQ(c.peer.finish(), "") << k.what;
        EXPECT_EQ(Content(secret), "not for the server\n") << k.what;
        // Starting a load empties the exceptions file and creates the rejected-data file. A
        // refusal before that point must leave both as they were.
        EXPECT_EQ(Content(exceptions), k.started ? "" : "kept\n") << k.what;
        EXPECT_EQ(Exists(rejected), k.started) << k.what;
        // The folder is shared by the cases, so the files a started load has changed are put back
        // for the next one.
        dir.write("exceptions.txt", "kept\n");
        std::remove(rejected.c_str());
    }
}

TEST(CopyLocalChannel, DisabledCopyLocalStopsBeforeAnyFileIsTouched)
{
    TempFolder dir;
    const std::string input = dir.write("in.csv", "1\n");
    const std::string exceptions = dir.write("exceptions.txt", "kept\n");
    const std::string rejected = dir.path("rejected.txt");
    const std::string statement = "COPY t FROM LOCAL '" + input + "' EXCEPTIONS '" + exceptions +
                                  "' REJECTED DATA '" + rejected + "'";
    CopyConnection c;
    // The statement is still sent; the client refuses when the server's file request arrives. The
    // output files must not have been emptied or created by then.
    PQsetCopyLocalDisabled(c.conn, 1);
    c.peer.expect(Query(statement)).send(CountColumn() + VerifyRequest({input}, exceptions, rejected));

    EXPECT_EQ(RunLoad(c, statement), "Copy local has been disabled on this connection");
    EXPECT_EQ(Content(exceptions), "kept\n");
    EXPECT_FALSE(Exists(rejected));
    // The request was consumed, so the error report and its answer can follow.
    EXPECT_EQ(c.conn->inputStart, c.conn->inputEnd);
    EXPECT_EQ(c.peer.finish(), "");
}

TEST(CopyLocalChannel, WriteFileCountsAndLengthsThatDoNotFitAreRefused)
{
    const std::string statement = "COPY t FROM LOCAL STDIN";
    // Three faults of different kinds: a negative count, a count of 10 with only three bytes
    // behind it, and a correct message whose three bytes do not fit the receiving buffer.
    const Bytes negative = WireMessage('O').str("").int32(-1);
    const Bytes beyondMessage = WireMessage('O').str("").int32(10).raw("abc");
    const Bytes overCap = WriteFileMsg("", "abc");
    CopyConnection c;
    // The messages arrive in one write, so each refusal must skip exactly one message for the next
    // read to start in the right place.
    c.peer.expect(Query(statement))
        .send(CountColumn() + VerifyRequest({}))
        .expect(VerifyAnswer({}))
        .send(negative + beyondMessage + overCap + WriteFileMsg("", "ok") + Bodiless('J'));

    Result load(PQexec(c.conn, statement.c_str()));
    Protocol::Connection channel(c.conn, load, statement);
    Protocol::VerifyLoadFiles request;
    channel.readMessage(request, PQmsglength(load));
    channel.sendMessage(Protocol::Bulkload::verifyFiles(request));

    // In the last case the buffer is filled to two bytes below its cap, so three more cannot be
    // taken. The other cases start with an empty one.
    const struct
    {
        uint64_t prefilled;
        std::string failure;
    } cases[] = {
        {0, "Invalid byte count -1 in a write-file message"},
        {0, "Connection I/O error"},
        {Protocol::ByteBuffer::kStandardMaxCapacity - 2, "Invalid byte count 3 in a write-file message"},
    };
    int32_t length;
    for (const auto& k : cases)
    {
        ASSERT_EQ(channel.recvMessage(length), MessageType::WriteFile);
        Protocol::WriteFile message;
        message.data.getAppendPtr(k.prefilled);
        message.data.finishAppend(k.prefilled);
        try
        {
            channel.readMessage(message, length);
            ADD_FAILURE() << k.failure;
        }
        catch (const ClientException& e)
        {
            EXPECT_EQ(e.message, k.failure);
        }
        // A refused message adds nothing to the buffer, so no part of its data can be mistaken for
        // content.
        EXPECT_EQ(message.data.length, k.prefilled);
    }

    // A length beyond the buffered message is refused without moving; the true one then works.
    ASSERT_EQ(channel.recvMessage(length), MessageType::WriteFile);
    Protocol::WriteFile message;
    EXPECT_THROW(channel.readMessage(message, length + 100), ClientException);
    // A negative length is refused in the same way and does not use up the message, which is then
    // read with its true length.
    EXPECT_THROW(channel.finishMessage(MessageType::WriteFile, -7), ClientException);
    channel.readMessage(message, length);
    EXPECT_EQ(Bytes(reinterpret_cast<char*>(message.data.data), message.data.length), "ok");
    EXPECT_EQ(channel.recvMessage(length), MessageType::EndofBatch);
    EXPECT_EQ(c.peer.finish(), "");
}

TEST(CopyLocalChannel, InitiateStdinLoadWithColumnsAndUnknownTypesAreRefused)
{
    const std::string statement = "COPY t FROM LOCAL STDIN";
    CopyConnection c;
    // The start message announces one column with its format, while a load from the client's
    // stream is accepted only with a count of 0.
    c.peer.expect(Query(statement))
        .send(CountColumn() + VerifyRequest({}))
        .expect(VerifyAnswer({}))
        .send(WireMessage('G').byte(0).int16(1).int16(0).bytes() + Bodiless('J'));

    Result load(PQexec(c.conn, statement.c_str()));
    Protocol::Connection channel(c.conn, load, statement);
    Protocol::VerifyLoadFiles request;
    channel.readMessage(request, PQmsglength(load));
    channel.sendMessage(Protocol::Bulkload::verifyFiles(request));
    // A request to load a file travels from server to client only. Sending it must throw before
    // any byte goes out, as the script expects nothing more from the client.
    EXPECT_THROW(channel.sendMessage(Protocol::LoadNewFile()), ClientException);

    int32_t length;
    ASSERT_EQ(channel.recvMessage(length), MessageType::InitiateStdinLoad);
    Protocol::InitiateStdinLoad start;
    try
    {
        channel.readMessage(start, length);
        ADD_FAILURE() << "a column count of 1 was accepted";
    }
    catch (const ClientException& e)
    {
        EXPECT_EQ(e.message, "Server sent unexpected parameters during COPY .. LOCAL STDIN");
    }
    // The refused message was skipped as a whole, so the end of batch sent with it is read
    // correctly.
    EXPECT_EQ(channel.recvMessage(length), MessageType::EndofBatch);
    EXPECT_EQ(c.peer.finish(), "");
}
