#include "Bulkload/Connection.h"

#include "Bulkload/Bulkload.h"
#include "Errors/ClientException.h"
#include "Errors/ServerException.h"
#include "libpq-int.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace Protocol
{
namespace
{
const int kHeaderBytes = 5; // type byte and length word
const size_t kMaxVerifiedFiles = 65535;

// Reads the fields of the pending message body, never past its end.
class BodyReader
{
public:
    BodyReader(pg_conn* conn, int end) : m_conn(conn), m_end(end) {}

    bool text(std::string& out)
    {
        const char* start = m_conn->inputBuffer + m_conn->inputCursor;
        const void* nul = std::memchr(start, '\0', static_cast<size_t>(remaining()));
        if (nul == NULL)
        {
            return false;
        }
        out.assign(start, static_cast<const char*>(nul) - start);
        m_conn->inputCursor += static_cast<int>(out.size()) + 1;
        return true;
    }

    bool byte()
    {
        if (remaining() < 1)
        {
            return false;
        }
        m_conn->inputCursor += 1;
        return true;
    }

    bool uint16(int& out)
    {
        uint16_t value;
        if (!bytes(&value, sizeof value))
        {
            return false;
        }
        out = ntohs(value);
        return true;
    }

    bool int32(int32_t& out)
    {
        uint32_t value;
        if (!bytes(&value, sizeof value))
        {
            return false;
        }
        out = static_cast<int32_t>(ntohl(value));
        return true;
    }

    bool bytes(void* out, size_t count)
    {
        if (count > static_cast<size_t>(remaining()))
        {
            return false;
        }
        std::memcpy(out, m_conn->inputBuffer + m_conn->inputCursor, count);
        m_conn->inputCursor += static_cast<int>(count);
        return true;
    }

    int remaining() const { return m_end - m_conn->inputCursor; }

private:
    pg_conn* m_conn;
    int m_end;
};

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

void putMessage(pg_conn* conn, char type)
{
    if (pqPutMsgStart(type, conn) < 0)
    {
        throw KPQ_CLIENT_EXCEPTION("Failed to send message");
    }
    if (pqPutMsgEnd(conn) < 0)
    {
        pqHandleSendFailure(conn);
        throw KPQ_CLIENT_EXCEPTION("Failed to send message");
    }
}

void putVerifiedFiles(pg_conn* conn, const VerifyLoadFiles& answer)
{
    if (answer.files.size() > kMaxVerifiedFiles)
    {
        throw KPQ_CLIENT_EXCEPTION("COPY LOCAL: too many files to load (" + std::to_string(answer.files.size()) +
                                   "); at most 65535 are allowed");
    }
    if (answer.sizes.size() != answer.files.size() || pqPutMsgStart('F', conn) < 0 ||
        pqPutInt(static_cast<int>(answer.files.size()), 2, conn) < 0)
    {
        throw KPQ_CLIENT_EXCEPTION("Failed to send message");
    }
    for (size_t i = 0; i < answer.files.size(); ++i)
    {
        const std::string& name = answer.files[i];
        if (pqPutnchar(name.c_str(), name.size() + 1, conn) < 0 ||
            pqPutInt64(static_cast<uint64_t>(answer.sizes[i]), conn) < 0)
        {
            throw KPQ_CLIENT_EXCEPTION("Failed to send message");
        }
    }
    if (pqPutMsgEnd(conn) < 0 || pqFlush(conn) < 0)
    {
        pqHandleSendFailure(conn);
        throw KPQ_CLIENT_EXCEPTION("Failed to send message");
    }
}
} // namespace

Connection::Connection(pg_conn* conn, pg_result* loadResult, const std::string& statement,
                       const std::atomic<bool>* cancelled)
    : conn(conn), loadResult(loadResult), m_statementFiles(statement), m_cancelled(cancelled)
{
}

void Connection::setBusy(pg_conn* conn) { conn->asyncStatus = ASYNC_STATUS_BUSY; }

void Connection::disableCopyLocal(pg_conn* conn)
{
    if (conn->copyLocalDisabled)
    {
        throw KPQ_CLIENT_EXCEPTION("Copy local has been disabled on this connection");
    }
}

void Connection::sendMessage(const Message& message)
{
    switch (message.getType())
    {
    case MessageType::VerifyLoadFiles:
    {
        disableCopyLocal(conn);
        const VerifyLoadFiles& answer = static_cast<const VerifyLoadFiles&>(message);
        openOutputFiles();
        putVerifiedFiles(conn, answer);
        m_verifiedFiles = answer.files;
        return;
    }
    case MessageType::EndofLoad:
        putMessage(conn, 'c');
        return;
    case MessageType::EndofBatch:
        putMessage(conn, 'j');
        return;
    default:
        throw KPQ_CLIENT_EXCEPTION("Unknown Message Type.");
    }
}

void Connection::sendData(ByteBuffer& buffer)
{
    const uint64_t n = buffer.getAvailable();
    const bool oversized = n > static_cast<uint64_t>(INT32_MAX - kHeaderBytes - conn->outputCount);
    const int size = oversized ? 0 : static_cast<int>(n);
    const bool flushFirst = conn->outputBufferSize - conn->outputCount - kHeaderBytes < size;
    if (oversized || flushFirst || pqPutWouldSend(conn, kHeaderBytes + size))
    {
        // Takes up what the server sent during a long transfer (notices, an error) before
        // writing, so that a server blocked on sending cannot stall the upload; rows that only
        // fill the output buffer do not try a read each.
        if (PQconsumeInput(conn) == 0)
        {
            throw KPQ_CLIENT_EXCEPTION("I/O Error");
        }
        pqParseInput3(conn);
    }
    if (oversized)
    {
        throw KPQ_CLIENT_EXCEPTION("Connection I/O error");
    }
    if (flushFirst)
    {
        if (pqFlush(conn) < 0)
        {
            pqHandleSendFailure(conn);
            throw KPQ_CLIENT_EXCEPTION("Connection I/O error");
        }
        if (pqCheckOutBufferSpace(conn->outputCount + kHeaderBytes + size, conn) != 0 && conn->nonBlocking)
        {
            throw KPQ_CLIENT_EXCEPTION("Connection I/O error");
        }
    }
    if (pqPutMsgStart('d', conn) < 0 || pqPutnchar(buffer.read(n), n, conn) < 0)
    {
        throw KPQ_CLIENT_EXCEPTION("Connection I/O error");
    }
    if (pqPutMsgEnd(conn) < 0)
    {
        pqHandleSendFailure(conn);
        throw KPQ_CLIENT_EXCEPTION("Connection I/O error");
    }
}

MessageType Connection::recvMessage(int32_t& length)
{
    if (pqFlush(conn) != 0 && conn->nonBlocking)
    {
        throw KPQ_CLIENT_EXCEPTION("Message not found");
    }
    conn->asyncStatus = ASYNC_STATUS_BUSY;
    pg_result* r = PQgetResult(conn);
    if (r != NULL && r->resultStatus == PGRES_FATAL_ERROR)
    {
        throw ServerException(r);
    }
    if (conn->asyncStatus != ASYNC_STATUS_LOAD_MESSAGE || r == NULL)
    {
        PQclear(r);
        throw KPQ_CLIENT_EXCEPTION("Message not found");
    }
    length = r->loadMessageLength;
    const MessageType type = r->loadMessageType;
    PQclear(r);
    return type;
}

void Connection::readMessage(VerifyLoadFiles& request, int32_t length)
{
    BodyReader body(conn, messageEnd(length));
    int count;
    if (!body.uint16(count))
    {
        abandonMessage(length, __FILE__, __LINE__, __func__, "Connection I/O error");
    }
    for (int i = 0; i < count; ++i)
    {
        std::string name;
        if (!body.text(name))
        {
            abandonMessage(length, __FILE__, __LINE__, __func__, "Connection I/O error");
        }
        request.files.push_back(name);
    }
    if (!body.text(request.exceptionsFile) || !body.text(request.rejectedFile))
    {
        abandonMessage(length, __FILE__, __LINE__, __func__, "Connection I/O error");
    }
    finishMessage(MessageType::VerifyLoadFiles, length);
    // Both checks come before the caller looks at any file.
    disableCopyLocal(conn);
    checkRequestNamedByStatement(request);
    m_outputFiles.clear();
    for (const std::string* name : {&request.exceptionsFile, &request.rejectedFile})
    {
        if (!name->empty())
        {
            m_outputFiles.push_back(*name);
        }
    }
}

void Connection::readMessage(LoadNewFile& message, int32_t length)
{
    BodyReader body(conn, messageEnd(length));
    if (!body.text(message.fileName))
    {
        abandonMessage(length, __FILE__, __LINE__, __func__, "Invalid message");
    }
    finishMessage(MessageType::LoadNewFile, length);
    if (!contains(m_verifiedFiles, message.fileName))
    {
        throw KPQ_CLIENT_EXCEPTION("COPY LOCAL: the server asked for the client file [" + message.fileName +
                                   "], which is not among the files verified for this load");
    }
}

void Connection::readMessage(WriteFile& message, int32_t length)
{
    BodyReader body(conn, messageEnd(length));
    int32_t count;
    if (!body.text(message.fileName) || !body.int32(count) || count > body.remaining())
    {
        abandonMessage(length, __FILE__, __LINE__, __func__, "Connection I/O error");
    }
    if (count < 0 || static_cast<uint64_t>(count) > message.data.maxCapacity - message.data.length)
    {
        abandonMessage(length, __FILE__, __LINE__, __func__,
                       "Invalid byte count " + std::to_string(count) + " in a write-file message");
    }
    body.bytes(message.data.getAppendPtr(static_cast<uint64_t>(count)), static_cast<size_t>(count));
    message.data.finishAppend(static_cast<uint64_t>(count));
    finishMessage(MessageType::WriteFile, length);
    if (!message.fileName.empty() && !contains(m_outputFiles, message.fileName))
    {
        throw KPQ_CLIENT_EXCEPTION("COPY LOCAL: the server asked to write the client file [" + message.fileName +
                                   "], which the statement does not name as its exceptions or rejected-data file");
    }
}

void Connection::writeOutput(WriteFile& message)
{
    if (message.fileName.empty())
    {
        return;
    }
    for (const std::unique_ptr<ClientFile>& file : m_openOutputs)
    {
        if (file->name() == message.fileName)
        {
            const uint64_t count = message.data.getAvailable();
            file->write(message.data.read(count), count);
            return;
        }
    }
    throw KPQ_CLIENT_EXCEPTION("COPY LOCAL: the client file [" + message.fileName +
                               "] is not an output file of a started load");
}

void Connection::readMessage(InitiateStdinLoad& /*message*/, int32_t length)
{
    BodyReader body(conn, messageEnd(length));
    int count;
    if (!body.byte() || !body.uint16(count))
    {
        abandonMessage(length, __FILE__, __LINE__, __func__, "Connection I/O error");
    }
    if (count != 0)
    {
        abandonMessage(length, __FILE__, __LINE__, __func__,
                       "Server sent unexpected parameters during COPY .. LOCAL STDIN");
    }
    finishMessage(MessageType::InitiateStdinLoad, length);
}

void Connection::finishMessage(MessageType type, int32_t length)
{
    const int end = messageEnd(length);
    if (conn->inputCursor == end)
    {
        conn->inputStart = end;
        return;
    }
    abandonMessage(length, __FILE__, __LINE__, __func__,
                   "message contents do not agree with length in message type " + Message::strType(type));
}

pg_result* Connection::waitForResult()
{
    if (pqFlush(conn) != 0 && conn->nonBlocking)
    {
        throw KPQ_CLIENT_EXCEPTION("Connection I/O error");
    }
    // The server's closing rows and tag go into a result of the connection's own, made in the
    // load result's shape: the caller's load result is never handed to the parser, which may free
    // whatever it holds.
    pg_result* final = pqCopyRowDescription(conn, loadResult, PGRES_TUPLES_OK);
    if (final == NULL)
    {
        throw KPQ_CLIENT_EXCEPTION("out of memory");
    }
    conn->asyncStatus = ASYNC_STATUS_BUSY;
    pqClearAsyncResult(conn);
    conn->result = final;
    resetPQExpBuffer(&conn->errorMessage);
    if (conn->nonBlocking && PQisBusy(conn))
    {
        throw KPQ_CLIENT_EXCEPTION("Connection I/O error");
    }
    pg_result* r = PQgetResult(conn);
    if (r != NULL && r->resultStatus == PGRES_FATAL_ERROR)
    {
        throw ServerException(r);
    }
    return r;
}

// Where the pending message ends; it must lie wholly in the input buffer.
int Connection::messageEnd(int32_t length) const
{
    if (length < 0 || length > conn->inputEnd - conn->inputStart - kHeaderBytes)
    {
        conn->asyncStatus = ASYNC_STATUS_READY;
        throw KPQ_CLIENT_EXCEPTION("Invalid message length " + std::to_string(length));
    }
    return conn->inputStart + kHeaderBytes + length;
}

// Skips the pending message, so that the connection can go on, and throws.
void Connection::abandonMessage(int32_t length, const char* file, int line, const char* function,
                                const std::string& text)
{
    conn->inputStart = messageEnd(length);
    conn->inputCursor = conn->inputStart;
    conn->asyncStatus = ASYNC_STATUS_READY;
    throw ClientException(file, line, function, text);
}

// The load starts: its output files start afresh now, not while the request is checked, so that
// a load that fails before it starts leaves them as they were.
void Connection::openOutputFiles()
{
    m_openOutputs.clear();
    for (const std::string& name : m_outputFiles)
    {
        m_openOutputs.push_back(std::make_unique<ClientFile>(name, ClientFile::Output, m_cancelled));
    }
    // A link made since the check could still join them.
    if (m_openOutputs.size() == 2 && m_openOutputs[0]->isSameFileAs(*m_openOutputs[1]))
    {
        Bulkload::refuseSameOutputFile(m_openOutputs[0]->name(), m_openOutputs[1]->name());
    }
    // Only once every one could be opened.
    for (const std::unique_ptr<ClientFile>& file : m_openOutputs)
    {
        file->startAfresh();
    }
}

void Connection::checkRequestNamedByStatement(const VerifyLoadFiles& request) const
{
    for (const std::string& name : request.files)
    {
        if (!m_statementFiles.namesInput(name))
        {
            throw KPQ_CLIENT_EXCEPTION("COPY LOCAL: the server asked for the client file [" + name +
                                       "], which the statement does not name");
        }
    }
    if (!request.exceptionsFile.empty() && !m_statementFiles.namesExceptionsFile(request.exceptionsFile))
    {
        throw KPQ_CLIENT_EXCEPTION("COPY LOCAL: the server named the exceptions file [" + request.exceptionsFile +
                                   "], which the statement does not name");
    }
    if (!request.rejectedFile.empty() && !m_statementFiles.namesRejectedFile(request.rejectedFile))
    {
        throw KPQ_CLIENT_EXCEPTION("COPY LOCAL: the server named the rejected-data file [" + request.rejectedFile +
                                   "], which the statement does not name");
    }
}

} // namespace Protocol
