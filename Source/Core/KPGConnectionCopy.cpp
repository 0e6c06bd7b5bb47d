// The driver's side of a COPY LOCAL that loads client files: the server asks for the files one by
// one, and answers each batch with rows to write back into the client files it names.

#include "KPGConnection.h"

#include "Bulkload/ClientFile.h"
#include "Bulkload/Connection.h"
#include "Errors/ClientException.h"

namespace Kestova {

void readBinary(Protocol::ClientFile& file, Protocol::ByteBuffer& buffer)
{
    if (buffer.length == buffer.capacity) {
        throw ClientException(__FILE__, __LINE__, "", "No space in file buffer.");
    }
    size_t got = 0;
    do {
        got = file.read(buffer.data + buffer.length, buffer.capacity - buffer.length);
        buffer.length += got;
    } while (got > 0 && buffer.length < buffer.capacity);
}

void KPGConnection::OpenCopyChannel(const std::string& statement)
{
    CloseCopyChannel();
    m_copyChannel = new Protocol::Connection(m_conn, m_copyResult.m_pgResult, statement, &m_copyCancelled);
}

void KPGConnection::CloseCopyChannel()
{
    delete m_copyChannel;
    m_copyChannel = nullptr;
}

void KPGConnection::ExecuteCopy()
{
    int32_t length = 0;
    MessageType type = m_copyChannel->recvMessage(length);
    while (type != MessageType::EndofLoad) {
        Protocol::LoadNewFile request;
        m_copyChannel->readMessage(request, length);
        SendClientFile(request.fileName);
        const std::optional<ClientException> failure = FinishCopyBatch();
        type = m_copyChannel->recvMessage(length);
        if (failure) {
            FailLoad(*failure, type, length);
        }
    }
    m_copyChannel->finishMessage(MessageType::EndofLoad, length);
    WaitForCopyResult();
}

// Called with the server's next message after the batch, whose answer could not be written.
void KPGConnection::FailLoad(const ClientException& failure, MessageType next, int32_t length)
{
    if (next != MessageType::EndofLoad) {
        // The server waits for the next file: the report of the failure takes its place and
        // ends the load.
        Protocol::LoadNewFile request;
        m_copyChannel->readMessage(request, length);
        throw failure;
    }
    // The server ended the load before the client could tell it: the load's rows were kept.
    m_copyChannel->finishMessage(MessageType::EndofLoad, length);
    WaitForCopyResult();
    CloseCopyChannel();
    // The text's later results go with the failed statement: the session is left idle.
    while (pg_result* rest = PQgetResult(m_conn)) {
        PQclear(rest);
    }
    const char* tag = m_copyResult.GetCommandStatus();
    throw ClientException(failure.file.c_str(), failure.line, failure.function.c_str(),
                          failure.message + "; the server had already ended the load and kept its rows (" +
                              (tag != nullptr ? tag : "") + ")");
}

void KPGConnection::SendClientFile(const std::string& name) const
{
    Protocol::ClientFile file(name, Protocol::ClientFile::Input, &m_copyCancelled);
    Protocol::ByteBuffer buffer(Protocol::ByteBuffer::kStandardCapacity, Protocol::ByteBuffer::kStandardMaxCapacity);
    readBinary(file, buffer);
    while (buffer.getAvailable() > 0) {
        m_copyChannel->sendData(buffer);
        buffer.reset();
        readBinary(file, buffer);
    }
}

void KPGConnection::WaitForCopyResult()
{
    m_copyResult = KPGResult(m_conn, m_copyChannel->waitForResult());
}

std::optional<ClientException> KPGConnection::FinishCopyBatch() const
{
    m_copyChannel->sendMessage(Protocol::EndOfBatch());
    std::optional<ClientException> failure;
    int32_t length = 0;
    MessageType type = m_copyChannel->recvMessage(length);
    while (type != MessageType::EndofBatch) {
        Protocol::WriteFile answer;
        m_copyChannel->readMessage(answer, length);
        if (!failure) {
            try {
                m_copyChannel->writeOutput(answer);
            } catch (const ClientException& error) {
                failure = error;
            }
        }
        type = m_copyChannel->recvMessage(length);
    }
    m_copyChannel->finishMessage(MessageType::EndofBatch, length);
    return failure;
}

KPGResult KPGConnection::ReadResult()
{
    Protocol::Connection::setBusy(m_conn);
    return KPGResult(m_conn, PQgetResult(m_conn));
}

} // namespace Kestova
