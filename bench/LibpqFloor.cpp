/*
 * Runs two benchmark cases over a libpq connection that the caller opens and closes: reading a
 * table row by row, and loading generated rows through COPY. For the load, rows are formatted into
 * a text chunk, full chunks are sent as they fill, and the COPY is then ended and its result read.
 * Any failure is thrown as std::runtime_error with libpq's message. Only the work being compared
 * lies between Start and Stop; emptying the table and counting it afterwards do not.
 */
#include "LibpqFloor.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace bench {
namespace {

constexpr size_t COPY_CHUNK = 64 * 1024;
constexpr const char* COPY_COMMAND = "COPY bench_insert (i, b, d, n, v, t) FROM STDIN";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The caller names the status it expects because a plain command ends in PGRES_COMMAND_OK, while a
// COPY that is ready for data gives PGRES_COPY_IN.
void Exec(PGconn* conn, const char* sql, ExecStatusType expected)
{
    Result result(PQexec(conn, sql), &PQclear);
    if (PQresultStatus(result.get()) != expected) {
        throw std::runtime_error(std::string(sql) + ": " + PQerrorMessage(conn));
    }
}

template <typename T>
void AppendNumber(std::string& out, T value)
{
    // 32 characters hold any 64-bit integer (at most 20) and the shortest form of any double (at
    // most 24), so the error code needs no check. to_chars writes no terminator, hence the append
    // by range.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Keeps the last two decimal digits, zero-padded: 7 gives 07 and 123 gives 23.
void AppendTwoDigits(std::string& out, uint64_t value)
{
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// One row of what the ODBC insert case binds for row number g (see FillParameters).
void AppendRow(std::string& out, uint64_t g)
{
    AppendNumber(out, static_cast<int32_t>(g));
    out += '\t';
    AppendNumber(out, static_cast<int64_t>(g) * 1000003);
    out += '\t';
    AppendNumber(out, static_cast<double>(g) / 4);
    out += '\t';
    // Built from integers so that no rounding enters: g = 1234567 gives 234567 / 100 = 2345, then
    // 67, so 2345.67. The value wraps after 9999.99.
    AppendNumber(out, g % 1000000 / 100);
    out += '.';
    AppendTwoDigits(out, g % 100);
    out += "\trow ";
    AppendNumber(out, g);
    out += " of the benchmark\t2026-01-01 ";
    // The remainder keeps the time within one day: g = 3661 gives 01:01:01, and g = 86400 starts
    // again at 00:00:00.
    const uint64_t seconds = g % 86400;
    AppendTwoDigits(out, seconds / 3600);
    out += ':';
    AppendTwoDigits(out, seconds / 60 % 60);
    out += ':';
    AppendTwoDigits(out, seconds % 60);
    out += '\n';
}

void PutCopyData(PGconn* conn, const std::string& data)
{
    if (PQputCopyData(conn, data.data(), static_cast<int>(data.size())) != 1) {
        throw std::runtime_error(std::string("PQputCopyData: ") + PQerrorMessage(conn));
    }
}

// Rows first to last as COPY text, then the end of the COPY and its result.
void CopyRows(PGconn* conn, uint64_t first, uint64_t last)
{
    std::string chunk;
    // A chunk goes out as soon as it reaches COPY_CHUNK, so it overshoots by at most one row. A
    // row is shorter than 256 bytes, so the buffer never has to grow.
    chunk.reserve(COPY_CHUNK + 256);
    for (uint64_t g = first; g <= last; ++g) {
        AppendRow(chunk, g);
        if (chunk.size() >= COPY_CHUNK) {
            PutCopyData(conn, chunk);
            chunk.clear();
        }
    }
    // Sends the remainder, which is empty if the last row filled a chunk or if there were no rows.
    PutCopyData(conn, chunk);
    // A null message ends the COPY normally; a text here would make the server fail it.
    if (PQputCopyEnd(conn, nullptr) != 1) {
        throw std::runtime_error(std::string("PQputCopyEnd: ") + PQerrorMessage(conn));
    }
    // The server's verdict on the rows arrives here; a successful PQputCopyData only means the
    // data was queued.
    Result end(PQgetResult(conn), &PQclear);
    if (PQresultStatus(end.get()) != PGRES_COMMAND_OK) {
        throw std::runtime_error(std::string("COPY: ") + PQresultErrorMessage(end.get()));
    }
    // libpq takes no new command until PQgetResult has returned null, and the next batch or COMMIT
    // follows directly.
    while (PGresult* rest = PQgetResult(conn)) {
        PQclear(rest);
    }
}

uint64_t CountInserted(PGconn* conn)
{
    Result result(PQexec(conn, "SELECT COUNT(*) FROM bench_insert"), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        throw std::runtime_error(std::string("count: ") + PQerrorMessage(conn));
    }
    return std::stoull(PQgetvalue(result.get(), 0, 0));
}

}  // namespace

uint64_t LibpqFetch(PGconn* conn, Measurement& measurement)
{
    uint64_t rows = 0;
    uint64_t bytes = 0;
    measurement.Start();
    // Single-row mode must be chosen after sending and before the first PQgetResult. Otherwise
    // libpq would collect the whole table in memory first.
    if (PQsendQuery(conn, "SELECT i, b, d, n, v, t FROM bench_fetch") != 1 || PQsetSingleRowMode(conn) != 1) {
        throw std::runtime_error(std::string("fetch: ") + PQerrorMessage(conn));
    }
    while (PGresult* raw = PQgetResult(conn)) {
        Result result(raw, &PQclear);
        const ExecStatusType status = PQresultStatus(raw);
        // Single-row mode closes with a result of no rows. An empty table yields only this one,
        // and the function returns 0.
        if (status == PGRES_TUPLES_OK) {
            continue;
        }
        if (status != PGRES_SINGLE_TUPLE) {
            throw std::runtime_error(std::string("fetch: ") + PQresultErrorMessage(raw));
        }
        for (int column = 0; column < PQnfields(raw); ++column) {
            const char* value = PQgetvalue(raw, 0, column);
            // A null value reads as an empty string in libpq and adds nothing.
            bytes += std::strlen(value);
        }
        ++rows;
    }
    measurement.Stop();
    // Besides checking the data, this uses the sum, so the optimizer cannot drop the reads being
    // timed.
    if (rows > 0 && bytes == 0) {
        throw std::runtime_error("fetch: every value was empty");
    }
    return rows;
}

uint64_t LibpqCopyIn(PGconn* conn, uint64_t rows, uint64_t batchRows, Measurement& measurement)
{
    // Runs before Start and outside the transaction. The row count compared at the end relies on
    // the table being empty here.
    Exec(conn, "TRUNCATE TABLE bench_insert", PGRES_COMMAND_OK);
    measurement.Start();
    Exec(conn, "BEGIN", PGRES_COMMAND_OK);
    if (batchRows == 0) {
        Exec(conn, COPY_COMMAND, PGRES_COPY_IN);
        CopyRows(conn, 1, rows);
    }
    // With 2500 rows in batches of 1000 the ranges are 1-1000, 1001-2000 and 2001-2500. The
    // batchRows test keeps the loop from running after the single COPY, where first would never
    // advance.
    for (uint64_t first = 1; batchRows > 0 && first <= rows; first += batchRows) {
        // As a batch insert that reports each batch's rejected rows: a savepoint per batch, the
        // one before released in the same exchange, and each batch's result awaited.
        const std::string savepoint = first == 1 ? "SAVEPOINT batch; " : "RELEASE SAVEPOINT batch; SAVEPOINT batch; ";
        // PQexec stops at the COPY and returns its PGRES_COPY_IN. If a savepoint statement fails,
        // the rest of the string is skipped and the error status comes back instead.
        Exec(conn, (savepoint + COPY_COMMAND).c_str(), PGRES_COPY_IN);
        CopyRows(conn, first, std::min(rows, first + batchRows - 1));
    }
    // Also ends the last batch's savepoint, which no later batch releases. It comes before Stop so
    // that the cost of committing is counted.
    Exec(conn, "COMMIT", PGRES_COMMAND_OK);
    measurement.Stop();
    const uint64_t inserted = CountInserted(conn);
    if (inserted != rows) {
        throw std::runtime_error("the insert table holds " + std::to_string(inserted) + " rows, not " +
                                 std::to_string(rows));
    }
    return inserted;
}

}  // namespace bench
