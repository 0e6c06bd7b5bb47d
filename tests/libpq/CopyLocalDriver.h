#ifndef KESTOVA_TESTS_COPYLOCALDRIVER_H
#define KESTOVA_TESTS_COPYLOCALDRIVER_H

// The driver's side of a COPY LOCAL from client files, as the tests play it:
// verify the requested files, stream each file the server asks for, have the
// channel append what the server sends back to the named files, and take the
// final result.

#include "Bulkload/Bulkload.h"
#include "Bulkload/Connection.h"
#include "CopyLocalFiles.h"
#include "Errors/ClientException.h"
#include "Errors/ServerException.h"
#include "libpq-int.h"

#include <cstring>
#include <string>

namespace copylocaltest
{
inline void ServeFileLoad(Protocol::Connection& channel)
{
    int32_t length;
    MessageType type = channel.recvMessage(length);
    while (type != MessageType::EndofLoad)
    {
        Protocol::LoadNewFile request;
        channel.readMessage(request, length);
        Protocol::ByteBuffer buffer;
        const std::string content = Content(request.fileName);
        std::memcpy(buffer.getAppendPtr(content.size()), content.data(), content.size());
        buffer.finishAppend(content.size());
        channel.sendData(buffer);
        channel.sendMessage(Protocol::EndOfBatch());
        type = channel.recvMessage(length);
        while (type != MessageType::EndofBatch)
        {
            Protocol::WriteFile answer;
            channel.readMessage(answer, length);
            channel.writeOutput(answer);
            type = channel.recvMessage(length);
        }
        channel.finishMessage(MessageType::EndofBatch, length);
        type = channel.recvMessage(length);
    }
    channel.finishMessage(MessageType::EndofLoad, length);
}

// Reads and frees the connection's remaining results of the statement.
inline void DrainResults(pg_conn* conn)
{
    Protocol::Connection::setBusy(conn);
    while (pg_result* res = PQgetResult(conn))
    {
        PQclear(res);
    }
}

// Runs a whole load of the statement. Returns the final result's tag and row
// count ("COPY 3 3"), or the text of the exception that ended it. With
// reportErrors, a client-side failure is reported to the server and the
// statement's remaining results are read, as the driver does.
inline std::string RunLoad(pg_conn* conn, const std::string& statement, bool reportErrors)
{
    pg_result* load = PQexec(conn, statement.c_str());
    if (PQresultStatus(load) != PGRES_COPY_MESSAGE)
    {
        const std::string text = std::string("no load: ") + PQresultErrorMessage(load);
        PQclear(load);
        return text;
    }
    Protocol::Connection channel(conn, load, statement);
    std::string outcome;
    try
    {
        Protocol::VerifyLoadFiles request;
        channel.readMessage(request, PQmsglength(load));
        channel.sendMessage(Protocol::Bulkload::verifyFiles(request));
        ServeFileLoad(channel);
        pg_result* final = channel.waitForResult();
        outcome = std::string(PQcmdStatus(final)) + " " + PQgetvalue(final, 0, 0);
        PQclear(final);
    }
    catch (const ClientException& e)
    {
        outcome = e.message;
        if (reportErrors)
        {
            PQsendErrorMsg(conn, e.file.c_str(), e.line, e.function.c_str(), e.message.c_str());
            DrainResults(conn);
        }
    }
    catch (const ServerException& e)
    {
        outcome = e.getMessage();
        PQclear(e.result);
        if (reportErrors)
        {
            DrainResults(conn);
        }
    }
    PQclear(load);
    return outcome;
}

} // namespace copylocaltest

#endif
