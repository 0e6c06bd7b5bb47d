#include "CopyLocalClient.h"

#include "Bulkload/Bulkload.h"
#include "Bulkload/Connection.h"
#include "Errors/ClientException.h"
#include "Errors/ServerException.h"
#include "FuzzWorkspace.h"
#include "ResultReader.h"

#include <cstring>
#include <string>

namespace fuzz
{
const char kCopyFilesStatement[] =
    "COPY fuzz FROM LOCAL 'in.txt' EXCEPTIONS 'exceptions.txt' REJECTED DATA 'rejected.txt'";
const char kCopyStreamStatement[] = "COPY fuzz (a, b) FROM LOCAL STDIN NATIVE AUTO";

namespace
{
// Three rows, of which the server rejects the second.
const char kFileContent[] = "1,one\nx,bad\n2,two\n";
// The native row stream of a batch insert into (a int, b text): the header, the row (3, "three")
// and the row ("x", "y"), which the server rejects.
const char kNativeRows[] = "NATIVE\n\xff\r\n\0"
                           "\x0d\0\0\0\x01\0\0\x02\0\xff\xff\xff\xff\xff\xff\xff\xff"
                           "\x0e\0\0\0\0\x01\0\0\0" "3" "\x05\0\0\0" "three"
                           "\x0a\0\0\0\0\x01\0\0\0" "x" "\x01\0\0\0" "y";
// Bounds the messages per load; each one consumes input.
const int kMaxMessages = 64;

void send(Protocol::Connection& channel, const char* bytes, size_t size)
{
    Protocol::ByteBuffer buffer;
    std::memcpy(buffer.getAppendPtr(size), bytes, size);
    buffer.finishAppend(size);
    channel.sendData(buffer);
}

// The load's final result, which the caller owns.
void readFinalResult(Protocol::Connection& channel)
{
    pg_result* final = channel.waitForResult();
    ReadWholeResult(final);
    if (final != channel.loadResult)
        PQclear(final);
}

// The server's answers to one batch: rejected rows, written back as the driver does, then the
// batch's end.
void finishBatch(Protocol::Connection& channel)
{
    channel.sendMessage(Protocol::EndOfBatch());
    int32_t length = 0;
    for (int i = 0; channel.recvMessage(length) != MessageType::EndofBatch; ++i)
    {
        if (i == kMaxMessages)
            throw KPQ_CLIENT_EXCEPTION("fuzz: too many messages");
        Protocol::WriteFile answer;
        channel.readMessage(answer, length);
        channel.writeOutput(answer);
    }
    channel.finishMessage(MessageType::EndofBatch, length);
}

void loadFiles(Protocol::Connection& channel)
{
    int32_t length = 0;
    MessageType type = channel.recvMessage(length);
    for (int i = 0; type != MessageType::EndofLoad; ++i)
    {
        if (i == kMaxMessages)
            throw KPQ_CLIENT_EXCEPTION("fuzz: too many messages");
        Protocol::LoadNewFile request;
        channel.readMessage(request, length);
        send(channel, kFileContent, sizeof kFileContent - 1);
        finishBatch(channel);
        type = channel.recvMessage(length);
    }
    channel.finishMessage(MessageType::EndofLoad, length);
    readFinalResult(channel);
}

void streamRows(Protocol::Connection& channel)
{
    int32_t length = 0;
    if (channel.recvMessage(length) != MessageType::InitiateStdinLoad)
        throw KPQ_CLIENT_EXCEPTION("Protocol Error, unknown message type");
    Protocol::InitiateStdinLoad initiate;
    channel.readMessage(initiate, length);
    send(channel, kNativeRows, sizeof kNativeRows - 1);
    finishBatch(channel);
    channel.sendMessage(Protocol::EndOfLoad());
    readFinalResult(channel);
}

// The statement's remaining results, as the driver reads them after a failed load.
void drainResults(pg_conn* conn)
{
    Protocol::Connection::setBusy(conn);
    ReadRemainingResults(conn);
}
} // namespace

void PrepareCopyLocalFiles()
{
    WriteWorkspaceFile("in.txt", reinterpret_cast<const uint8_t*>(kFileContent), sizeof kFileContent - 1);
}

void RunCopyLocal(pg_conn* conn, const char* statement)
{
    const bool stream = std::strcmp(statement, kCopyStreamStatement) == 0;
    pg_result* load = PQexecLarge(conn, statement, nullptr, 300);
    ReadWholeResult(load);
    if (PQresultStatus(load) != PGRES_COPY_MESSAGE)
    {
        PQclear(load);
        return;
    }
    Protocol::Connection channel(conn, load, stream ? std::string() : std::string(statement));
    try
    {
        Protocol::VerifyLoadFiles request;
        channel.readMessage(request, PQmsglength(load));
        const Protocol::VerifyLoadFiles answer = Protocol::Bulkload::verifyFiles(request);
        channel.sendMessage(answer);
        if (answer.files.empty())
            streamRows(channel);
        else
            loadFiles(channel);
    }
    catch (const ClientException& e)
    {
        PQsendErrorMsg(conn, e.file.c_str(), e.line, e.function.c_str(), e.message.c_str());
        drainResults(conn);
    }
    catch (const ServerException& e)
    {
        ReadWholeResult(e.result);
        PQclear(e.result);
        drainResults(conn);
    }
    PQclear(load);
}
} // namespace fuzz
