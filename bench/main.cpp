// kestova-bench: runs one benchmark case through the driver manager and prints one line of
// measurements. Each case runs in its own process, so the peak resident size is the case's own.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>

#include "BenchCases.h"

namespace {

// Exit code 2 is kept for a wrong command line, so scripts can tell it from a failed case, which
// gives 1.
int Usage()
{
    std::fprintf(stderr,
                 "usage: kestova-bench CONNECTION-STRING MODE ROWS\n"
                 "  prepare          create the tables and fill the fetch table with ROWS rows\n"
                 "  fetch-bound      fetch the fetch table through column-wise arrays of 1,000 rows\n"
                 "  fetch-getdata    fetch the fetch table with SQLGetData per cell\n"
                 "  fetch-getdata-timeout\n"
                 "                   the same with a query timeout of 30 s\n"
                 "  fetch-generated  fetch ROWS rows the server generates, through arrays (peak memory)\n"
                 "  insert           insert ROWS rows through parameter arrays of 1,000 rows\n"
                 "  select-prepared  execute a prepared `SELECT ?` ROWS times\n"
                 "  select-distinct  SQLExecDirect ROWS short texts that differ\n"
                 "  threads-own      select-prepared shared out among 8 threads, each with its own connection\n"
                 "  threads-shared   select-prepared shared out among 8 threads on one connection\n"
                 "  long-bytea-pieces, long-bytea-whole, long-text-pieces, long-text-whole\n"
                 "                   read an 8 MB bytea (binary) or text (wide) ROWS times, in pieces\n"
                 "                   of 64 KB (binary) and 8 KB (wide) or in one piece\n");
    return 2;
}

// Maps the mode to its case and returns the row count that Print divides the CPU time by. The
// cases receive the measurement, so they choose which part of their work is timed.
uint64_t Run(bench::OdbcSession& session, const std::string& connectionString, const std::string& mode, uint64_t rows,
             bench::Measurement& measurement)
{
    // ROWS is not passed to the cases that read the fetch table; the count they return is used
    // instead.
    if (mode == "fetch-bound") {
        return bench::FetchBound(session, measurement);
    }
    if (mode == "fetch-getdata" || mode == "fetch-getdata-timeout") {
        // Both modes run the same code and differ only in the timeout argument, so their results
        // can be compared directly.
        return bench::FetchGetData(session, mode == "fetch-getdata" ? 0 : 30, measurement);
    }
    if (mode == "fetch-generated") {
        return bench::FetchGenerated(session, rows, measurement);
    }
    if (mode == "insert") {
        return bench::InsertArrays(session, rows, measurement);
    }
    if (mode == "select-prepared") {
        return bench::SelectPrepared(session, rows, measurement);
    }
    if (mode == "select-distinct") {
        return bench::SelectDistinctTexts(session, rows, measurement);
    }
    if (mode == "threads-own" || mode == "threads-shared") {
        // The connection string goes along with the open session because the threads-own mode
        // needs a connection for each thread.
        return bench::SelectPreparedThreads(session, connectionString, mode == "threads-shared", rows, measurement);
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It catches all four long modes, and the full mode is handed on to tell them apart.
    if (mode.rfind("long-", 0) == 0) {
        return bench::ReadLongValue(session, mode, rows, measurement);
    }
    // What remains is prepare, because main has already refused unknown modes. A mode added to the
    // set in main without a branch above would end up here and run PrepareTables.
    measurement.Start();
    bench::PrepareTables(session, rows);
    measurement.Stop();
    return rows;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        return Usage();
    }
    const std::string mode = argv[2];
    // Must stay in step with the branches in Run and with the usage text.
    const std::set<std::string> modes = {"prepare", "fetch-bound", "fetch-getdata", "fetch-getdata-timeout",
                                         "fetch-generated", "insert", "select-prepared", "select-distinct",
                                         "threads-own", "threads-shared", "long-bytea-pieces", "long-bytea-whole",
                                         "long-text-pieces", "long-text-whole"};
    // Checked before connecting, so a mistyped mode never reaches the database.
    if (modes.count(mode) == 0) {
        return Usage();
    }
    char* end = nullptr;
    const uint64_t rows = std::strtoull(argv[3], &end, 10);
    // Rejects an empty argument and anything after the digits, such as 10x. The first test is
    // needed because an empty string also leaves end at a terminator.
    if (*argv[3] == '\0' || *end != '\0') {
        return Usage();
    }
    try {
        // Constructed inside the try so that a failed connection is reported like a failed case.
        // On an exception the session is closed before the handler prints.
        bench::OdbcSession session(argv[1]);
        bench::Measurement measurement;
        const uint64_t handled = Run(session, argv[1], mode, rows, measurement);
        // Runs after the case has finished, so the peak resident size it reads covers the whole
        // case.
        measurement.Print(handled);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestova-bench %s: %s\n", mode.c_str(), error.what());
        return 1;
    }
    return 0;
}
