#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BackendCopyIn.h"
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

    // A batch's rows as the fallback after a refused batch sees them: the COPY text of a range
    // of rows, and where a refused row goes.
    struct Rows {
        std::function<std::string(size_t first, size_t count)> text;
        std::function<void(size_t row, const std::string& reason)> reject;
    };

    // A batch of the native row stream: its rows' COPY text, where each row ends in it, and how
    // much of it PostgreSQL has been given.
    struct StreamBatch {
        std::string text;
        std::vector<size_t> rowEnds;
        size_t sent = 0;
    };

    int64_t load(const CopyLocalStatement& statement);
    // The native row stream (CopyLocalStream.cpp).
    int64_t loadStream(const CopyLocalStatement& statement);
    // Gives PostgreSQL the batch's text so far, starting the batch's COPY (and savepoint) first.
    void putBatch(BackendCopyIn& copy, StreamBatch& batch, bool& savepointHeld);
    // Ends a batch's COPY; returns the stream numbers of the rows PostgreSQL rejected.
    std::vector<int64_t> finishNativeBatch(const CopyLocalStatement& statement, BackendCopyIn& copy,
                                           StreamBatch& batch, bool& savepointHeld, int64_t firstRowNumber,
                                           int64_t& loaded);
    void sendRejectedRowNumbers(const std::vector<int64_t>& numbers);
    std::vector<std::string> verifyFiles(const CopyLocalStatement& statement);
    std::string receiveBatch();
    char receive(std::string& body);
    Batch loadBatch(const CopyLocalStatement& statement, const std::string& file, const std::string& data);
    // Loads rows with one PostgreSQL COPY; false (with PostgreSQL's reason) when it rejects them.
    bool copyRows(const CopyLocalStatement& statement, const std::string& rows, int64_t& loaded, std::string& reason);
    // After PostgreSQL refused rows [first, first + count) for the reason given: a single row is
    // rejected; a longer range is split in halves, each loaded whole if PostgreSQL takes it and
    // split again if not, so a batch with few bad rows costs few COPYs. Rows are tried in order,
    // so each is judged after the rows before it, as one row at a time would.
    void loadRefused(const CopyLocalStatement& statement, const Rows& rows, size_t first, size_t count,
                     const std::string& reason, int64_t& loaded);
    void exec(const std::string& sql);

    ServerContext& context_;
    ClientChannel& channel_;
    BackendSession& backend_;
    int session_;
    const ProtocolLayout& layout_;
    SessionFault& fault_;
};

}  // namespace testserver
