#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BackendSession.h"
#include "ClientChannel.h"
#include "CopyLocalStatement.h"
#include "ProtocolLayout.h"
#include "ServerContext.h"
#include "SessionFault.h"

namespace testserver {

// The server's side of a COPY LOCAL from client files: asks the client to verify the
// statement's files, takes each file's data into a PostgreSQL COPY ... FROM STDIN, sends the
// rows PostgreSQL rejected (and why) back for the statement's REJECTED DATA and EXCEPTIONS
// files, and ends the load with its row count. A COPY LOCAL STDIN NATIVE takes the client's
// native binary rows in batches instead and answers each batch with the numbers of the rows
// PostgreSQL rejected. Loads all or nothing in a transaction of its own unless one is open
// already. Failures are thrown as SqlError.
class CopyLocalLoad {
public:
    CopyLocalLoad(ServerContext& context, ClientChannel& channel, BackendSession& backend, int session,
                  const ProtocolLayout& layout, SessionFault& fault);

    void run(const std::string& text);

private:
    struct Batch {
        int64_t loaded = 0;
        std::string rejected;    // the rejected rows as the client sent them
        std::string exceptions;  // one line per rejected row: where and why
    };

    int64_t load(const CopyLocalStatement& statement);
    // The native row stream (CopyLocalStream.cpp).
    int64_t loadStream(const CopyLocalStatement& statement);
    // Loads one batch of rows; returns the stream numbers of the rows PostgreSQL rejected.
    std::vector<int64_t> loadNativeBatch(const CopyLocalStatement& statement,
                                         const std::vector<std::vector<std::optional<std::string>>>& rows,
                                         int64_t firstRowNumber, int64_t& loaded);
    void sendRejectedRowNumbers(const std::vector<int64_t>& numbers);
    std::vector<std::string> verifyFiles(const CopyLocalStatement& statement);
    std::string receiveBatch();
    char receive(std::string& body);
    Batch loadBatch(const CopyLocalStatement& statement, const std::string& file, const std::string& data);
    // Loads rows with one PostgreSQL COPY; false (with PostgreSQL's reason) when it rejects them.
    bool copyRows(const CopyLocalStatement& statement, const std::string& rows, int64_t& loaded, std::string& reason);
    void exec(const std::string& sql);

    ServerContext& context_;
    ClientChannel& channel_;
    BackendSession& backend_;
    int session_;
    const ProtocolLayout& layout_;
    SessionFault& fault_;
};

}  // namespace testserver
