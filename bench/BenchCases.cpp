/*
 * Runs the timed cases of an ODBC benchmark: fetching rows into bound arrays or cell by cell,
 * inserting parameter arrays, running small statements on one or several threads, and reading long
 * values. PrepareTables must run first for the cases that use bench_fetch or bench_insert; the
 * others make their data in the query itself. Each case gets a session and a Measurement, starts
 * the measurement around the calls it times, and returns a count of rows, statements or reads.
 * Results are checked along the way, and a wrong value or count is thrown as a runtime_error.
 */
#include "BenchCases.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bench {
namespace {

constexpr SQLULEN ARRAY_ROWS = 1000;
// Room per value including the terminating NUL: NUMERIC(12,2) needs at most 14 characters with
// sign and point, and VARCHAR(40) of ASCII text needs 40.
constexpr SQLLEN NUMERIC_WIDTH = 24;
constexpr SQLLEN VARCHAR_WIDTH = 48;
constexpr unsigned THREADS = 8;

// The order matters: GeneratedRows is inserted without a column list, so its expressions match
// these columns by position.
const char* const COLUMNS = "i INTEGER, b BIGINT, d DOUBLE PRECISION, n NUMERIC(12,2), v VARCHAR(40), t TIMESTAMP";

// Every value derives from the row number g. For g = 5 the row is 5, 5000015, 1.25, 0.05, 'row 5
// of the benchmark' and five seconds past midnight.
std::string GeneratedRows(uint64_t rows)
{
    return "SELECT CAST(g AS INTEGER) AS i, CAST(g AS BIGINT) * 1000003 AS b, CAST(g AS DOUBLE PRECISION) / 4 AS d, "
           "CAST((g % 1000000) / 100.0 AS NUMERIC(12,2)) AS n, CAST('row ' || g || ' of the benchmark' AS VARCHAR(40)) "
           "AS v, TIMESTAMP '2026-01-01 00:00:00' + g * INTERVAL '1 second' AS t FROM generate_series(1, " +
           std::to_string(rows) + ") AS g";
}

// Column-wise arrays of one rowset, bound for fetching or for parameters.
struct ColumnArrays {
    std::vector<SQLINTEGER> i = std::vector<SQLINTEGER>(ARRAY_ROWS);
    std::vector<SQLBIGINT> b = std::vector<SQLBIGINT>(ARRAY_ROWS);
    std::vector<double> d = std::vector<double>(ARRAY_ROWS);
    std::vector<char> n = std::vector<char>(ARRAY_ROWS * NUMERIC_WIDTH);
    std::vector<char> v = std::vector<char>(ARRAY_ROWS * VARCHAR_WIDTH);
    std::vector<SQL_TIMESTAMP_STRUCT> t = std::vector<SQL_TIMESTAMP_STRUCT>(ARRAY_ROWS);
    // One block of ARRAY_ROWS length/indicator values for each of the six columns, laid end to
    // end.
    std::vector<SQLLEN> indicators = std::vector<SQLLEN>(ARRAY_ROWS * 6);

    // The column counts from 0, while ODBC numbers columns and parameters from 1. Column 3 starts
    // at element 3000.
    SQLLEN* Indicator(int column) { return &indicators[static_cast<size_t>(column) * ARRAY_ROWS]; }
};

// For integer attributes only: ODBC takes such a value in the pointer argument itself. Attributes
// that hold an address are set directly by the callers.
void SetStatementAttr(OdbcSession& session, SQLINTEGER attribute, SQLULEN value, const char* call)
{
    session.Check(SQLSetStmtAttr(session.Statement(), attribute, reinterpret_cast<SQLPOINTER>(value), 0), call);
}

// The driver keeps these addresses and writes through them at each SQLFetch, so the arrays must
// outlive the binding and must not be resized. For the two character columns the buffer length is
// also the distance between rows; fixed-size types take their stride from the C type, so 0 will
// do.
void BindColumns(OdbcSession& session, ColumnArrays& arrays)
{
    const SQLHSTMT stmt = session.Statement();
    session.Check(SQLBindCol(stmt, 1, SQL_C_SLONG, arrays.i.data(), 0, arrays.Indicator(0)), "SQLBindCol");
    session.Check(SQLBindCol(stmt, 2, SQL_C_SBIGINT, arrays.b.data(), 0, arrays.Indicator(1)), "SQLBindCol");
    session.Check(SQLBindCol(stmt, 3, SQL_C_DOUBLE, arrays.d.data(), 0, arrays.Indicator(2)), "SQLBindCol");
    session.Check(SQLBindCol(stmt, 4, SQL_C_CHAR, arrays.n.data(), NUMERIC_WIDTH, arrays.Indicator(3)), "SQLBindCol");
    session.Check(SQLBindCol(stmt, 5, SQL_C_CHAR, arrays.v.data(), VARCHAR_WIDTH, arrays.Indicator(4)), "SQLBindCol");
    session.Check(SQLBindCol(stmt, 6, SQL_C_TYPE_TIMESTAMP, arrays.t.data(), 0, arrays.Indicator(5)), "SQLBindCol");
}

uint64_t FetchArrays(OdbcSession& session, const std::string& query, Measurement& measurement)
{
    ColumnArrays arrays;
    SQLULEN fetched = 0;
    SetStatementAttr(session, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN, "SQLSetStmtAttr(ROW_BIND_TYPE)");
    SetStatementAttr(session, SQL_ATTR_ROW_ARRAY_SIZE, ARRAY_ROWS, "SQLSetStmtAttr(ROW_ARRAY_SIZE)");
    session.Check(SQLSetStmtAttr(session.Statement(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0),
                  "SQLSetStmtAttr(ROWS_FETCHED_PTR)");
    BindColumns(session, arrays);
    uint64_t rows = 0;
    // Binding is done by now; the time covers executing the query and fetching all its rowsets.
    measurement.Start();
    session.ExecDirect(query);
    for (;;) {
        const SQLRETURN rc = SQLFetch(session.Statement());
        // Tested before Check because it is the normal end of the loop, not a failure.
        if (rc == SQL_NO_DATA) {
            break;
        }
        session.Check(rc, "SQLFetch");
        // The driver sets fetched at each SQLFetch, and the last rowset may be partly filled: 2500
        // rows arrive as 1000, 1000 and 500.
        rows += fetched;
    }
    measurement.Stop();
    session.Check(SQLCloseCursor(session.Statement()), "SQLCloseCursor");
    // The arrays and the count go out of scope here.
    session.Check(SQLFreeStmt(session.Statement(), SQL_UNBIND), "SQLFreeStmt(UNBIND)");
    // The driver would otherwise write the next fetch's row count into a variable that no longer
    // exists.
    session.Check(SQLSetStmtAttr(session.Statement(), SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0),
                  "SQLSetStmtAttr(ROWS_FETCHED_PTR)");
    return rows;
}

// Size matters only for character targets; callers pass 0 for fixed-size types.
void GetCell(OdbcSession& session, SQLUSMALLINT column, SQLSMALLINT type, void* target, SQLLEN size)
{
    SQLLEN indicator = 0;
    session.Check(SQLGetData(session.Statement(), column, type, target, size, &indicator), "SQLGetData");
}

// The parameter values of rows [first, first + count): what the generated rows hold.
void FillParameters(ColumnArrays& arrays, uint64_t first, SQLULEN count)
{
    for (SQLULEN row = 0; row < count; ++row) {
        // The generated rows count from 1, the arrays from 0.
        const uint64_t g = first + row + 1;
        arrays.i[row] = static_cast<SQLINTEGER>(g);
        arrays.b[row] = static_cast<SQLBIGINT>(g) * 1000003;
        arrays.d[row] = static_cast<double>(g) / 4;
        char* numeric = &arrays.n[row * NUMERIC_WIDTH];
        // snprintf returns the length without the NUL, which is just what the length array needs.
        // For g = 12345 the text is "123.45" and the length 6.
        arrays.Indicator(3)[row] = std::snprintf(numeric, NUMERIC_WIDTH, "%llu.%02llu",
                                                 static_cast<unsigned long long>(g % 1000000 / 100),
                                                 static_cast<unsigned long long>(g % 100));
        char* text = &arrays.v[row * VARCHAR_WIDTH];
        arrays.Indicator(4)[row] =
            std::snprintf(text, VARCHAR_WIDTH, "row %llu of the benchmark", static_cast<unsigned long long>(g));
        // Reducing to one day keeps the hour below 24: g = 3661 gives 01:01:01.
        const uint64_t seconds = g % 86400;
        arrays.t[row] = SQL_TIMESTAMP_STRUCT{2026, 1, 1, static_cast<SQLUSMALLINT>(seconds / 3600),
                                             static_cast<SQLUSMALLINT>(seconds / 60 % 60),
                                             static_cast<SQLUSMALLINT>(seconds % 60), 0};
    }
}

// Binds the arrays once for all batches. SQLExecute reads them at that moment, so FillParameters
// can put new values into the same memory between executions.
void BindParameters(OdbcSession& session, ColumnArrays& arrays)
{
    const SQLHSTMT stmt = session.Statement();
    // For fixed-size types 0 simply says the value is not NULL. The character columns 3 and 4 are
    // left out because FillParameters writes their lengths for every row.
    for (int column : {0, 1, 2, 5}) {
        std::fill_n(arrays.Indicator(column), ARRAY_ROWS, 0);
    }
    session.Check(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, arrays.i.data(), 0,
                                   arrays.Indicator(0)),
                  "SQLBindParameter");
    session.Check(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, arrays.b.data(), 0,
                                   arrays.Indicator(1)),
                  "SQLBindParameter");
    session.Check(SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, arrays.d.data(), 0,
                                   arrays.Indicator(2)),
                  "SQLBindParameter");
    session.Check(SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_NUMERIC, 12, 2, arrays.n.data(),
                                   NUMERIC_WIDTH, arrays.Indicator(3)),
                  "SQLBindParameter");
    session.Check(SQLBindParameter(stmt, 5, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, arrays.v.data(),
                                   VARCHAR_WIDTH, arrays.Indicator(4)),
                  "SQLBindParameter");
    // 19 is the length of a timestamp written as yyyy-mm-dd hh:mm:ss, without fractional seconds.
    session.Check(SQLBindParameter(stmt, 6, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                                   arrays.t.data(), 0, arrays.Indicator(5)),
                  "SQLBindParameter");
}

uint64_t CountInserted(OdbcSession& session)
{
    // The statement still has the last batch's set count and its six parameters. Both are reset so
    // that the count query runs once, with nothing bound.
    SetStatementAttr(session, SQL_ATTR_PARAMSET_SIZE, 1, "SQLSetStmtAttr(PARAMSET_SIZE)");
    session.Check(SQLFreeStmt(session.Statement(), SQL_RESET_PARAMS), "SQLFreeStmt(RESET_PARAMS)");
    session.ExecDirect("SELECT COUNT(*) FROM bench_insert");
    session.Check(SQLFetch(session.Statement()), "SQLFetch");
    SQLBIGINT count = 0;
    GetCell(session, 1, SQL_C_SBIGINT, &count, 0);
    session.Check(SQLCloseCursor(session.Statement()), "SQLCloseCursor");
    return static_cast<uint64_t>(count);
}

// Fetches the statement's single integer row and closes the cursor; throws unless it is the value expected.
void CheckSingleValue(OdbcSession& session, SQLBIGINT expected)
{
    session.Check(SQLFetch(session.Statement()), "SQLFetch");
    SQLBIGINT value = 0;
    GetCell(session, 1, SQL_C_SBIGINT, &value, 0);
    // An open cursor would keep the statement from being executed again.
    session.Check(SQLCloseCursor(session.Statement()), "SQLCloseCursor");
    if (value != expected) {
        throw std::runtime_error("a small statement gave " + std::to_string(value) + ", not " +
                                 std::to_string(expected));
    }
}

// Both long queries repeat a short pattern up to this size, so the query text stays small while
// the server builds the value.
constexpr uint64_t LONG_VALUE_BYTES = 8 * 1024 * 1024;

// 8 MB of every byte value in turn; in the server's escaped text, whose form the drivers decode,
// most bytes take four characters.
std::string LongByteaQuery()
{
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (int byte = 0; byte < 256; ++byte) {
        // High half first: byte 171 gives "ab". The 256 bytes make 512 digits, and 32768 repeats
        // of them decode to 8 MB.
        hex += DIGITS[byte >> 4];
        hex += DIGITS[byte & 15];
    }
    return "SELECT decode(repeat('" + hex + "', " + std::to_string(LONG_VALUE_BYTES / 256) + "), 'hex')";
}

// 8 MB of UTF-8 text, mostly ASCII (64 bytes, 62 characters, repeated).
std::string LongTextQuery()
{
    // The literal is split after \xA7 because the "a" that follows is itself a hex digit and would
    // be read as part of the escape.
    return "SELECT repeat('Long values come in pieces: \xC3\xA7" "a marche, sch\xC3\xB6n! 0123456789abcdef', " +
           std::to_string(LONG_VALUE_BYTES / 64) + ")";
}

// Reads the current row's first column with SQLGetData in pieces of `size` bytes until
// SQL_NO_DATA; the bytes delivered.
uint64_t ReadPieces(OdbcSession& session, SQLSMALLINT cType, std::vector<char>& buffer, SQLLEN size)
{
    // A wide-character piece ends in a terminator that takes up buffer space but is not data;
    // binary pieces have none.
    const SQLLEN terminator = cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 0;
    SQLLEN total = SQL_NO_TOTAL;
    uint64_t delivered = 0;
    for (bool first = true;; first = false) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(session.Statement(), 1, cType, buffer.data(), size, &indicator);
        if (rc == SQL_NO_DATA) {
            break;
        }
        session.Check(rc, "SQLGetData");
        if (first) {
            // The first indicator gives the length of the whole value, or SQL_NO_TOTAL if the
            // driver can't tell. Later ones give only what was still left before that call.
            total = indicator;
        }
        // A truncated piece fills the buffer, so its data is the size less the terminator; the
        // last piece is as long as its indicator says. For 8 MB of binary in 64 KB pieces, 127
        // truncated pieces and a final full one add up to 8388608.
        delivered += static_cast<uint64_t>(rc == SQL_SUCCESS_WITH_INFO ? size - terminator : indicator);
    }
    // An empty value fails as well. The lengths are compared only when the driver announced one.
    if (delivered == 0 || (total != SQL_NO_TOTAL && static_cast<uint64_t>(total) != delivered)) {
        throw std::runtime_error("a long value came as " + std::to_string(delivered) + " bytes, its length said " +
                                 std::to_string(total));
    }
    return delivered;
}

}  // namespace

// Drops and recreates both tables, so leftovers of an earlier run don't count. Only bench_fetch is
// filled; InsertArrays fills the other.
void PrepareTables(OdbcSession& session, uint64_t rows)
{
    session.ExecDirect("DROP TABLE IF EXISTS bench_fetch");
    session.ExecDirect("DROP TABLE IF EXISTS bench_insert");
    session.ExecDirect(std::string("CREATE TABLE bench_fetch (") + COLUMNS + ")");
    session.ExecDirect(std::string("CREATE TABLE bench_insert (") + COLUMNS + ")");
    session.ExecDirect("INSERT INTO bench_fetch " + GeneratedRows(rows));
    // Collects the planner's statistics now, before the fetches are timed.
    session.ExecDirect("ANALYZE bench_fetch");
}

uint64_t FetchBound(OdbcSession& session, Measurement& measurement)
{
    return FetchArrays(session, "SELECT i, b, d, n, v, t FROM bench_fetch", measurement);
}

// Uses the same fetch loop as FetchBound, but the server computes the rows during the query
// instead of reading them from a table.
uint64_t FetchGenerated(OdbcSession& session, uint64_t rows, Measurement& measurement)
{
    return FetchArrays(session, GeneratedRows(rows), measurement);
}

// Fetches without bound columns, making six SQLGetData calls for each row. The timeout is in
// seconds, and 0 means none.
uint64_t FetchGetData(OdbcSession& session, SQLULEN queryTimeout, Measurement& measurement)
{
    SetStatementAttr(session, SQL_ATTR_QUERY_TIMEOUT, queryTimeout, "SQLSetStmtAttr(QUERY_TIMEOUT)");
    SQLINTEGER i = 0;
    SQLBIGINT b = 0;
    double d = 0;
    char n[NUMERIC_WIDTH];
    char v[VARCHAR_WIDTH];
    SQL_TIMESTAMP_STRUCT t{};
    uint64_t rows = 0;
    measurement.Start();
    session.ExecDirect("SELECT i, b, d, n, v, t FROM bench_fetch");
    for (;;) {
        const SQLRETURN rc = SQLFetch(session.Statement());
        if (rc == SQL_NO_DATA) {
            break;
        }
        session.Check(rc, "SQLFetch");
        // Columns are read in ascending order, the only order ODBC lets an application count on
        // with every driver.
        GetCell(session, 1, SQL_C_SLONG, &i, 0);
        GetCell(session, 2, SQL_C_SBIGINT, &b, 0);
        GetCell(session, 3, SQL_C_DOUBLE, &d, 0);
        GetCell(session, 4, SQL_C_CHAR, n, sizeof n);
        GetCell(session, 5, SQL_C_CHAR, v, sizeof v);
        GetCell(session, 6, SQL_C_TYPE_TIMESTAMP, &t, 0);
        ++rows;
    }
    measurement.Stop();
    session.Check(SQLCloseCursor(session.Statement()), "SQLCloseCursor");
    return rows;
}

// Sends the rows in batches of up to ARRAY_ROWS, commits them together, then counts the table to
// confirm that all arrived.
uint64_t InsertArrays(OdbcSession& session, uint64_t rows, Measurement& measurement)
{
    session.ExecDirect("TRUNCATE TABLE bench_insert");
    session.SetAutocommit(false);
    ColumnArrays arrays;
    std::string insert = "INSERT INTO bench_insert (i, b, d, n, v, t) VALUES (?, ?, ?, ?, ?, ?)";
    session.Check(SQLPrepare(session.Statement(), reinterpret_cast<SQLCHAR*>(insert.data()), SQL_NTS), "SQLPrepare");
    BindParameters(session, arrays);
    for (uint64_t done = 0; done < rows;) {
        // The last batch may be smaller: 2500 rows go as 1000, 1000 and 500. The explicit uint64_t
        // is needed where SQLULEN is a different type.
        const SQLULEN count = static_cast<SQLULEN>(std::min<uint64_t>(ARRAY_ROWS, rows - done));
        FillParameters(arrays, done, count);
        SetStatementAttr(session, SQL_ATTR_PARAMSET_SIZE, count, "SQLSetStmtAttr(PARAMSET_SIZE)");
        // Only the execution and the commit below are timed; filling the arrays is the benchmark's
        // own work.
        measurement.Start();
        session.Check(SQLExecute(session.Statement()), "SQLExecute");
        measurement.Stop();
        done += count;
    }
    measurement.Start();
    session.Commit();
    measurement.Stop();
    const uint64_t inserted = CountInserted(session);
    // With autocommit off, the count query belongs to a transaction too, and this ends it.
    session.Commit();
    if (inserted != rows) {
        throw std::runtime_error("the insert table holds " + std::to_string(inserted) + " rows, not " +
                                 std::to_string(rows));
    }
    return inserted;
}

// Prepares one statement and executes it with the values 0, 1, 2 and so on, checking that each
// comes back. The prepare and the binding are part of the time.
uint64_t SelectPrepared(OdbcSession& session, uint64_t statements, Measurement& measurement)
{
    SQLBIGINT value = 0;
    SQLLEN indicator = 0;
    std::string text = "SELECT ?";
    measurement.Start();
    session.Check(SQLPrepare(session.Statement(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS), "SQLPrepare");
    session.Check(SQLBindParameter(session.Statement(), 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &value,
                                   0, &indicator),
                  "SQLBindParameter");
    for (uint64_t n = 0; n < statements; ++n) {
        // SQLExecute reads the bound variable, so the new value must be stored before the call.
        value = static_cast<SQLBIGINT>(n);
        session.Check(SQLExecute(session.Statement()), "SQLExecute");
        CheckSingleValue(session, value);
    }
    measurement.Stop();
    return statements;
}

uint64_t SelectDistinctTexts(OdbcSession& session, uint64_t statements, Measurement& measurement)
{
    measurement.Start();
    for (uint64_t n = 0; n < statements; ++n) {
        // No text occurs twice in a run, so the driver can't reuse a statement it has already
        // seen.
        session.ExecDirect("SELECT " + std::to_string(n) + " AS n");
        CheckSingleValue(session, static_cast<SQLBIGINT>(n));
    }
    measurement.Stop();
    return statements;
}

uint64_t SelectPreparedThreads(OdbcSession& session, const std::string& connectionString, bool shareConnection,
                               uint64_t statements, Measurement& measurement)
{
    // Connected before the threads start, so that connecting stays out of their run.
    std::vector<std::unique_ptr<OdbcSession>> sessions;
    for (unsigned t = 0; t < THREADS; ++t) {
        // Each thread gets a session of its own either way; the flag decides whether they share
        // the caller's connection or each open one.
        sessions.push_back(shareConnection ? std::make_unique<OdbcSession>(OdbcSession::SharedConnection{session})
                                           : std::make_unique<OdbcSession>(connectionString));
    }
    // Sized before the threads start, with one slot per thread, so that they can write without a
    // lock.
    std::vector<std::exception_ptr> failures(THREADS);
    std::vector<std::thread> threads;
    measurement.Start();
    for (unsigned t = 0; t < THREADS; ++t) {
        // Thread 0 takes the remainder: of 1003 statements it runs 128 and the other seven run 125
        // each.
        const uint64_t share = statements / THREADS + (t == 0 ? statements % THREADS : 0);
        // The index and the share are captured by value because the loop moves on while the thread
        // runs.
        threads.emplace_back([&sessions, &failures, t, share] {
            try {
                // The caller's measurement is running for all threads together, so each passes a
                // separate one to SelectPrepared and its result is dropped.
                Measurement own;
                SelectPrepared(*sessions[t], share, own);
            } catch (...) {
                // An exception leaving a thread's function would end the process. It is kept here
                // and rethrown after all joins; if several threads failed, the one with the lowest
                // index is reported.
                failures[t] = std::current_exception();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    measurement.Stop();
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    return statements;
}

uint64_t ReadLongValue(OdbcSession& session, const std::string& mode, uint64_t reads, Measurement& measurement)
{
    // The mode's prefix selects binary or wide text, and its ending selects pieces or one large
    // buffer: "long-bytea-pieces" reads binary in 64 KB pieces.
    const bool bytea = mode.rfind("long-bytea-", 0) == 0;
    // The size test keeps the subtraction from wrapping around on a short mode.
    const bool inPieces = mode.size() > 7 && mode.compare(mode.size() - 7, 7, "-pieces") == 0;
    const SQLSMALLINT cType = bytea ? SQL_C_BINARY : SQL_C_WCHAR;
    const std::string query = bytea ? LongByteaQuery() : LongTextQuery();
    // one piece: room for every character in four bytes
    std::vector<char> buffer(inPieces ? (bytea ? 64 : 8) * 1024 : 4 * LONG_VALUE_BYTES + 4);
    // The query text and the buffer are ready by now, so building them is not timed.
    measurement.Start();
    for (uint64_t n = 0; n < reads; ++n) {
        session.ExecDirect(query);
        session.Check(SQLFetch(session.Statement()), "SQLFetch");
        // The byte count isn't needed here; ReadPieces has already thrown if the length was wrong.
        ReadPieces(session, cType, buffer, static_cast<SQLLEN>(buffer.size()));
        session.Check(SQLCloseCursor(session.Statement()), "SQLCloseCursor");
    }
    measurement.Stop();
    return reads;
}

}  // namespace bench
