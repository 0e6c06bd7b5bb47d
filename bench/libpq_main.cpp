// kestova-bench-libpq: the libpq floor of a benchmark case, straight to PostgreSQL; prints the
// same line of measurements as kestova-bench.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "LibpqFloor.h"

namespace {

// The parameter array size of the ODBC insert case.
constexpr uint64_t BATCH_ROWS = 1000;

// Exit code 2 marks a wrong command line; a failed connection or benchmark gives 1.
int Usage()
{
    std::fprintf(stderr,
                 "usage: kestova-bench-libpq CONNINFO MODE ROWS\n"
                 "  fetch    fetch the fetch table in single-row mode (ROWS: the rows it holds)\n"
                 "  copy-in  COPY ROWS rows of the insert case's values into the emptied insert table\n"
                 "  copy-in-batches  the same in COPYs of 1000 rows, each in a savepoint of its own\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        return Usage();
    }
    const std::string mode = argv[2];
    char* end = nullptr;
    const uint64_t rows = std::strtoull(argv[3], &end, 10);
    // The empty argument needs its own test, since strtoull then stops at the terminator just as
    // after a full number. For 10x, end points at the x and the argument is rejected.
    if ((mode != "fetch" && mode != "copy-in" && mode != "copy-in-batches") || *argv[3] == '\0' || *end != '\0') {
        return Usage();
    }
    PGconn* conn = PQconnectdb(argv[1]);
    // A failed attempt still returns an object holding the message, so it has to be finished as
    // well.
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "kestova-bench-libpq: %s", PQerrorMessage(conn));
        PQfinish(conn);
        return 1;
    }
    int status = 0;
    try {
        bench::Measurement measurement;
        // For fetch, ROWS is checked above but not passed on; the figures use the number of rows
        // actually read.
        const uint64_t handled = mode == "fetch" ? bench::LibpqFetch(conn, measurement)
                                 : bench::LibpqCopyIn(conn, rows, mode == "copy-in" ? 0 : BATCH_ROWS, measurement);
        measurement.Print(handled);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestova-bench-libpq %s: %s\n", mode.c_str(), error.what());
        status = 1;
    }
    // Reached after success and after a caught exception. Closing the connection makes the server
    // roll back a transaction left open by a failure.
    PQfinish(conn);
    return status;
}
