#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "BackendSession.h"

namespace testserver {

// A COPY ... FROM STDIN on the backing PostgreSQL that takes its data in pieces, so that
// PostgreSQL loads rows while more of them are still arriving. A COPY that does not start
// throws SqlError; a COPY PostgreSQL stops for a refused row is only reported by finish(), one
// stopped for any other reason (a cancel) throws SqlError there.
class BackendCopyIn {
public:
    BackendCopyIn(PGconn* conn, std::string command) : conn_(conn), command_(std::move(command)) {}
    BackendCopyIn(const BackendCopyIn&) = delete;
    BackendCopyIn& operator=(const BackendCopyIn&) = delete;

    // Starts the COPY; statements in prefix (say, a savepoint) run first, in the same exchange.
    void start(const std::string& prefix = "");
    bool open() const { return open_; }
    void put(const char* data, size_t size);
    // Ends the COPY: true with the rows loaded, false with PostgreSQL's reason for refusing them;
    // throws SqlError when PostgreSQL stopped it for another reason than its rows.
    bool finish(int64_t& loaded, std::string& reason);
    // Ends an open COPY as failed and drops its result; for leaving a load on an error.
    void abort();

private:
    PGconn* conn_;
    std::string command_;
    bool open_ = false;
};

}  // namespace testserver
