#ifndef KESTOVA_FUZZ_SESSIONCLIENT_H
#define KESTOVA_FUZZ_SESSIONCLIENT_H

#include "libpq-int.h"

#include <cstdint>

namespace fuzz
{
// What a client does on a ready session, chosen by one byte: the low three
// bits pick the path, and for RowLimited bits 4-5 (plus 1) the rows per part.
enum SessionPath : uint8_t
{
    Idle,         // messages that arrive unasked, then a query
    Exec,         // PQexec, the application's blocking call
    DriverQuery,  // results of a buffer-limited connection, continued in parts
    RowLimited,   // results limited to a few rows per part
    Prepared,     // parse, prepare, describe and execute with a parameter
    CopyFiles,    // COPY LOCAL of client files
    CopyStream,   // the batch-insert stream over COPY LOCAL
    SessionPathCount
};

// The client's statements, as the seeds recorded from a real server answer them.
extern const char kSessionQuery[];

// Runs the path on the connection as the driver would, reading every result
// whole, then one more query that must find the connection usable or closed.
void RunSessionPath(pg_conn* conn, uint8_t choice);
} // namespace fuzz

#endif
