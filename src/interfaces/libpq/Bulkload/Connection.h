#ifndef KESTOVA_PROTOCOL_CONNECTION_H
#define KESTOVA_PROTOCOL_CONNECTION_H

#include "Bulkload/ByteBuffer.h"
#include "Bulkload/ClientFile.h"
#include "Bulkload/Message.h"
#include "Bulkload/StatementFiles.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace Protocol
{
// The COPY LOCAL channel over an open connection: sends the client's
// messages and data, and reads the server's messages that the backend parser
// left in the input buffer. Every failure throws ClientException, or
// ServerException when the server ended the step with an error.
//
// The channel lets the server reach only the client files that the
// statement names: the request to verify files must name the statement's
// input files or patterns and its EXCEPTIONS and REJECTED DATA files; a
// later file request must name a file of the verified answer, and a
// write-file message one of the two output files. Anything else is refused
// before a file is touched. The output files are opened when the client's
// answer starts the load, and stay open until the channel is deleted.
class Connection
{
public:
    // statement: the COPY text that the client sent, as the application
    // wrote it (for a batch-insert stream, a text without file names).
    // cancelled: set from another thread to end the load's waits on its output
    // files; may be NULL.
    Connection(pg_conn* conn, pg_result* loadResult, const std::string& statement,
               const std::atomic<bool>* cancelled = NULL);

    // Makes the next PQgetResult wait for the server.
    static void setBusy(pg_conn* conn);
    // Throws when COPY LOCAL is disabled on the connection.
    static void disableCopyLocal(pg_conn* conn);

    // The client's VerifyLoadFiles answer (flushed at once), EndOfBatch or EndOfLoad.
    // The answer starts the load: the request's output files are opened first.
    void sendMessage(const Message& message);
    // All unread bytes of the buffer as one copy-data message.
    void sendData(ByteBuffer& buffer);
    // Waits for the next load message; its body stays pending.
    MessageType recvMessage(int32_t& length);

    void readMessage(VerifyLoadFiles& request, int32_t length);
    void readMessage(LoadNewFile& message, int32_t length);
    // Appends the message's bytes to message.data.
    void readMessage(WriteFile& message, int32_t length);
    void readMessage(InitiateStdinLoad& message, int32_t length);
    // Appends the unread bytes of a write-file message read before to the
    // output file it names; the bytes for an empty name are dropped.
    void writeOutput(WriteFile& message);
    // Consumes the pending message, checking that it was read exactly.
    void finishMessage(MessageType type, int32_t length);
    // After the load: the statement's final result, a new result in the shape of loadResult that
    // the caller owns. loadResult stays the caller's and is never lent to the connection.
    pg_result* waitForResult();

    pg_conn* conn;
    pg_result* loadResult; // not owned

private:
    int messageEnd(int32_t length) const;
    [[noreturn]] void abandonMessage(int32_t length, const char* file, int line, const char* function,
                                     const std::string& text);
    void checkRequestNamedByStatement(const VerifyLoadFiles& request) const;
    void openOutputFiles();

    StatementFiles m_statementFiles;
    const std::atomic<bool>* m_cancelled;
    std::vector<std::string> m_verifiedFiles; // the inputs of the answer sent
    std::vector<std::string> m_outputFiles;   // the request's exceptions and rejected-data files
    std::vector<std::unique_ptr<ClientFile>> m_openOutputs;
};

} // namespace Protocol

#endif
