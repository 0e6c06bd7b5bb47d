// The COPY LOCAL message decoders, without a socket: the server's messages
// lie in the connection's input buffer as if they had just arrived, and each
// load message the parser recognises is read with the decoder for its type.
//
// The input is the COPY statement's text up to a NUL byte (the statement
// decides which client files the server may name), then the messages.

#include "Bulkload/Connection.h"
#include "Errors/ClientException.h"
#include "Errors/ServerException.h"
#include "FuzzInput.h"
#include "libpq-int.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Bounds the messages per input; each one consumes input or ends the run.
const int kMaxMessages = 256;

pg_conn* loadingConnection(const uint8_t* messages, size_t size)
{
    pg_conn* conn = makeEmptyPGconn();
    if (!conn || pqCheckInBufferSpace(static_cast<int>(size), conn) != 0)
        std::abort();
    std::memcpy(conn->inputBuffer, messages, size);
    conn->inputEnd = static_cast<int>(size);
    conn->status = CONN_PHASE_OK;
    conn->protocolVersion = 0x30005;
    conn->clientType = CLIENT_TYPE_BUFFER_LIMITED;
    conn->queryClass = 4;
    return conn;
}

void readOneMessage(Protocol::Connection& channel)
{
    int32_t length = 0;
    const MessageType type = channel.recvMessage(length);
    switch (type)
    {
    case MessageType::VerifyLoadFiles:
    {
        Protocol::VerifyLoadFiles request;
        channel.readMessage(request, length);
        break;
    }
    case MessageType::LoadNewFile:
    {
        Protocol::LoadNewFile request;
        channel.readMessage(request, length);
        break;
    }
    case MessageType::WriteFile:
    {
        Protocol::WriteFile answer;
        channel.readMessage(answer, length);
        answer.data.read(answer.data.getAvailable());
        break;
    }
    case MessageType::InitiateStdinLoad:
    {
        Protocol::InitiateStdinLoad initiate;
        channel.readMessage(initiate, length);
        break;
    }
    default:
        channel.finishMessage(type, length);
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const std::string statement = input.text();
    pg_conn* conn = loadingConnection(input.rest(), input.restSize());
    Protocol::Connection channel(conn, nullptr, statement);
    for (int i = 0; i < kMaxMessages && conn->inputStart < conn->inputEnd && conn->status == CONN_PHASE_OK; ++i)
    {
        const int start = conn->inputStart;
        try
        {
            readOneMessage(channel);
        }
        catch (const ClientException&)
        {
        }
        catch (const ServerException& e)
        {
            PQclear(e.result);
            // Nothing consumed: the rest is an incomplete message, and no more bytes come.
            if (conn->inputStart == start)
                break;
        }
    }
    freePGconn(conn);
    return 0;
}
