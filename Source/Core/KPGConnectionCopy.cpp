// The driver's side of a COPY LOCAL that loads client files: the server asks for the files one by
// one, and answers each batch with rows to write back into the client files it names.

#include "KPGConnection.h"

#include "Bulkload/Connection.h"
#include "Errors/ClientException.h"

#include <memory>

namespace Kestova {

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

void AppendToFile(const std::string& name, Protocol::ByteBuffer& data)
{
    File file(std::fopen(name.c_str(), "ab"));
    if (!file) {
        throw ClientException(__FILE__, __LINE__, "FinishCopyBatch",
                              "Could not open file '" + name + "' for appending");
    }
    const uint64_t count = data.getAvailable();
    if (std::fwrite(data.data + data.readPosition, 1, count, file.get()) != count) {
        throw ClientException(__FILE__, __LINE__, "FinishCopyBatch", "Could not write file '" + name + "'");
    }
    data.readPosition = data.length;
}

} // namespace

void readBinary(FILE* stream, Protocol::ByteBuffer& buffer)
{
    if (buffer.length == buffer.capacity) {
        throw ClientException(__FILE__, __LINE__, "", "No space in file buffer.");
    }
    do {
        buffer.length += std::fread(buffer.data + buffer.length, 1, buffer.capacity - buffer.length, stream);
        // A failed stream never reaches end of file: without this the fill would spin on it.
        if (std::ferror(stream)) {
            throw ClientException(__FILE__, __LINE__, "readBinary", "Could not read file.");
        }
    } while (buffer.length < buffer.capacity && !std::feof(stream));
}

void KPGConnection::OpenCopyChannel(const std::string& statement)
{
    CloseCopyChannel();
    m_copyChannel = new Protocol::Connection(m_conn, m_copyResult.m_pgResult, statement);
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
        File file(std::fopen(request.fileName.c_str(), "rb"));
        if (!file) {
            throw ClientException(__FILE__, __LINE__, "ExecuteCopy",
                                  "Could not open file '" + request.fileName + "' for reading");
        }
        Protocol::ByteBuffer buffer(Protocol::ByteBuffer::kStandardCapacity,
                                    Protocol::ByteBuffer::kStandardMaxCapacity);
        readBinary(file.get(), buffer);
        while (buffer.getAvailable() > 0) {
            m_copyChannel->sendData(buffer);
            buffer.reset();
            readBinary(file.get(), buffer);
        }
        file.reset();
        FinishCopyBatch();
        type = m_copyChannel->recvMessage(length);
    }
    m_copyChannel->finishMessage(MessageType::EndofLoad, length);
    WaitForCopyResult();
}

void KPGConnection::WaitForCopyResult()
{
    m_copyResult = KPGResult(m_conn, m_copyChannel->waitForResult());
}

void KPGConnection::FinishCopyBatch() const
{
    m_copyChannel->sendMessage(Protocol::EndOfBatch());
    int32_t length = 0;
    MessageType type = m_copyChannel->recvMessage(length);
    while (type != MessageType::EndofBatch) {
        Protocol::WriteFile answer;
        m_copyChannel->readMessage(answer, length);
        if (!answer.fileName.empty()) {
            AppendToFile(answer.fileName, answer.data);
        }
        type = m_copyChannel->recvMessage(length);
    }
    m_copyChannel->finishMessage(MessageType::EndofBatch, length);
}

KPGResult KPGConnection::ReadResult()
{
    Protocol::Connection::setBusy(m_conn);
    return KPGResult(m_conn, PQgetResult(m_conn));
}

} // namespace Kestova
