// Many threads in the driver at once: 16 with a connection each, and 4 that share one connection
// with a statement each. Every thread runs queries (fetched row by row, some in several chunks),
// parameter-array inserts and catalog calls until a deadline, and checks every answer. Meant for
// the sanitizer build and scripts/tsan as much as for the plain one.

#include "StressSession.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Collects failure texts from the worker threads under one mutex. List returns a copy made under
// the lock, so its caller can walk the result without holding it.
class Failures {
public:
    void Add(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_list.push_back(text);
    }
    std::vector<std::string> List()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_list;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_list;
};

constexpr SQLULEN kArraySize = 8;

// One thread's work on one statement of its connection.
class Worker {
public:
    // maxRows must be above zero because Run takes a remainder by it. The Failures object is held
    // by reference and has to outlive the worker.
    Worker(int id, const std::string& table, int maxRows, Failures& failures)
        : m_id(id), m_table(table), m_maxRows(maxRows), m_failures(failures)
    {
    }

    // Works on a statement of its own, allocated here on the caller's connection and freed before
    // returning, so the caller may disconnect as soon as Run is done. The first failed step ends
    // the loop, and that round is not counted.
    void Run(SQLHDBC dbc, Clock::time_point until)
    {
        // No statement exists yet if this fails, so the diagnostics are read from the connection.
        if (!Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt), SQL_HANDLE_DBC, dbc, "SQLAllocHandle(STMT)")) return;
        // every worker does at least one round, however slow the machine
        for (int round = 1; round == 1 || Clock::now() < until; ++round) {
            // Varies the result size between 1 and m_maxRows by round and worker. Worker 0 with a
            // limit of 6000 asks for 38 rows in round 1, 5995 in round 162, then wraps to 32 in
            // round 163.
            const int rows = 1 + (round * 37 + m_id * 11) % m_maxRows;
            // Short-circuiting keeps the order: query, insert, then the catalog call in rounds 1,
            // 5, 9 and so on.
            if (!Query(rows) || !InsertArray(round) || (round % 4 == 1 && !Catalog())) break;
            ++m_rounds;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    }

    // The counters are plain integers written by the worker's thread, so they are read only after
    // that thread has been joined.
    int Rounds() const { return m_rounds; }
    long InsertedRows() const { return m_inserted; }

private:
    // Returns false in all cases, which lets callers write "condition || Fail(...)" as their
    // result.
    bool Fail(const std::string& what)
    {
        m_failures.Add("worker " + std::to_string(m_id) + ": " + what);
        return false;
    }

    // SQL_SUCCESS_WITH_INFO passes too. Diagnostic is called only when rc is a failure, since the
    // || stops early otherwise.
    bool Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const std::string& what)
    {
        return SQL_SUCCEEDED(rc) || Fail(what + " failed: " + Diagnostic(type, handle));
    }

    bool Exec(const std::string& sql)
    {
        // SQLExecDirect takes a non-const SQLCHAR pointer, so the text is copied into a string
        // that can hand one out.
        std::string text = sql;
        return Check(SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS), SQL_HANDLE_STMT, m_stmt,
                     sql);
    }

    // Rows 1..n, each with its number zero-padded to 40 characters beside it.
    bool Query(int n)
    {
        if (!Exec("SELECT x, lpad(x::text, 40, '0') FROM generate_series(1, " + std::to_string(n) + ") AS x")) {
            return false;
        }
        SQLINTEGER number = 0;
        char padded[64] = {};
        SQLLEN numberLength = 0, paddedLength = 0;
        // The driver keeps these addresses and writes to them on each fetch. They point to locals,
        // so the columns are unbound below before the statement is used for anything else; after a
        // wrong row the worker stops and frees the statement instead.
        SQLBindCol(m_stmt, 1, SQL_C_SLONG, &number, 0, &numberLength);
        SQLBindCol(m_stmt, 2, SQL_C_CHAR, padded, sizeof padded, &paddedLength);
        int expected = 1;
        SQLRETURN rc;
        while (SQL_SUCCEEDED(rc = SQLFetch(m_stmt))) {
            char want[64];
            std::snprintf(want, sizeof want, "%040d", expected);
            // The two columns arrive in different C types, so a row mixed up with another thread's
            // data or a wrong chunk shows in at least one of them.
            if (number != expected || std::string(padded) != want) {
                return Fail("row " + std::to_string(expected) + " read as " + std::to_string(number) + ", " + padded);
            }
            ++expected;
        }
        SQLFreeStmt(m_stmt, SQL_UNBIND);
        if (rc != SQL_NO_DATA) return Check(rc, SQL_HANDLE_STMT, m_stmt, "SQLFetch");
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        // expected stands one past the last row read, so 38 rows leave it at 39. A result cut
        // short or running over is caught here, though each row looked right.
        return expected == n + 1 || Fail(std::to_string(expected - 1) + " rows of " + std::to_string(n));
    }

    // kArraySize rows in one execution, then read back.
    bool InsertArray(int round)
    {
        std::string sql = "INSERT INTO " + m_table + " (worker, round, val) VALUES (?, ?, ?)";
        if (!Check(SQLPrepare(m_stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_HANDLE_STMT, m_stmt,
                   "SQLPrepare(INSERT)")) {
            return false;
        }
        SQLINTEGER worker[kArraySize], rounds[kArraySize], values[kArraySize];
        SQLUSMALLINT statuses[kArraySize] = {};
        SQLULEN processed = 0;
        long sum = 0;
        for (SQLULEN i = 0; i < kArraySize; ++i) {
            worker[i] = m_id;
            rounds[i] = round;
            // Round 3 inserts 3, 6, up to 24, which sum to 108; in general the sum is 36 times the
            // round.
            values[i] = static_cast<SQLINTEGER>(i + 1) * round;
            sum += values[i];
        }
        // The attribute is an integer passed in the pointer argument, not the address of one.
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(kArraySize), 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAM_STATUS_PTR, statuses, 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
        SQLINTEGER* columns[] = {worker, rounds, values};
        for (SQLUSMALLINT p = 1; p <= 3; ++p) {
            // With no length array, no value is marked NULL. The integers are fixed-length, so the
            // driver steps through each array by the size of SQLINTEGER.
            SQLBindParameter(m_stmt, p, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, columns[p - 1], 0, nullptr);
        }
        // The outcome is kept rather than returned at once: the cleanup below must run on failure
        // as well, and Check reads the diagnostics before those calls can replace them.
        const bool executed = Check(SQLExecute(m_stmt), SQL_HANDLE_STMT, m_stmt, "SQLExecute(INSERT array)");
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        // Left at eight, the size would carry over to later executions on this statement, and the
        // two pointers below would refer to locals that are gone.
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
        if (!executed) return false;
        if (processed != kArraySize) return Fail("processed " + std::to_string(processed) + " parameter sets");
        for (SQLUSMALLINT status : statuses) {
            if (status != SQL_PARAM_SUCCESS) return Fail("parameter set status " + std::to_string(status));
        }
        m_inserted += kArraySize;
        // The worker's id and round number pick out just the rows of this call, whatever the other
        // threads insert meanwhile.
        const std::vector<long> found = Numbers("SELECT count(*), sum(val) FROM " + m_table + " WHERE worker = " +
                                                std::to_string(m_id) + " AND round = " + std::to_string(round));
        // An empty vector from a failed query differs from the two expected cells as well, so it
        // fails here too.
        if (found != std::vector<long>{static_cast<long>(kArraySize), sum}) {
            return Fail("round " + std::to_string(round) + " reads back wrong");
        }
        return true;
    }

    // The cells of a one-row result as numbers; empty on failure.
    std::vector<long> Numbers(const std::string& sql)
    {
        std::vector<long> cells;
        if (!Exec(sql)) return cells;
        SQLSMALLINT count = 0;
        SQLNumResultCols(m_stmt, &count);
        // Reads the first row only. SQLGetData is used since the column count comes from the
        // query, and Query has left no columns bound.
        if (SQL_SUCCEEDED(SQLFetch(m_stmt))) {
            for (SQLUSMALLINT c = 1; c <= count; ++c) {
                SQLBIGINT value = 0;
                SQLGetData(m_stmt, c, SQL_C_SBIGINT, &value, 0, nullptr);
                cells.push_back(static_cast<long>(value));
            }
        }
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        return cells;
    }

    bool Catalog()
    {
        // SQLColumns also wants a non-const pointer. The null catalog and schema leave those two
        // unrestricted.
        std::string table = m_table;
        if (!Check(SQLColumns(m_stmt, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(table.data()), SQL_NTS,
                              nullptr, 0),
                   SQL_HANDLE_STMT, m_stmt, "SQLColumns")) {
            return false;
        }
        std::set<std::string> names;
        while (SQL_SUCCEEDED(SQLFetch(m_stmt))) {
            char name[128] = {};
            // Column 4 of the SQLColumns result is COLUMN_NAME.
            SQLGetData(m_stmt, 4, SQL_C_CHAR, name, sizeof name, nullptr);
            names.insert(name);
        }
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        // Comparing sets makes the order of the rows irrelevant.
        return names == std::set<std::string>{"worker", "round", "val"} || Fail("SQLColumns named other columns");
    }

    const int m_id;
    const std::string m_table;
    const int m_maxRows;
    Failures& m_failures;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    int m_rounds = 0;
    long m_inserted = 0;
};

// An empty setting gives 3 seconds and anything below 1 is raised to 1, while text that is not a
// number makes std::stoi throw.
int StressSeconds()
{
    const std::string value = Env("KESTOVA_STRESS_SECONDS");
    return value.empty() ? 3 : std::max(1, std::stoi(value));
}

class ThreadsStress : public OdbcSession {};

TEST_F(ThreadsStress, ConnectionsOfTheirOwnAndOneSharedConnectionStayCorrect)
{
    // The process id keeps test processes running side by side on one machine out of each other's
    // table.
    const std::string table = "stress_threads_" + std::to_string(getpid());
    Exec("DROP TABLE IF EXISTS " + table);
    Exec("CREATE TABLE " + table + " (worker int, round int, val int)");

    Failures failures;
    // Fixed once for all threads, so the time spent connecting counts against it.
    const Clock::time_point until = Clock::now() + std::chrono::seconds(StressSeconds());
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::thread> threads;

    // 16 connections of their own, with results big enough to come in several chunks
    for (int id = 0; id < 16; ++id) {
        // The vector owns workers through pointers, so the raw pointer captured by the thread
        // stays valid when the vector grows.
        Worker* worker = workers.emplace_back(std::make_unique<Worker>(id, table, 6000, failures)).get();
        threads.emplace_back([this, worker, until, &failures] {
            std::string error;
            // Connecting happens inside the thread, so the connections are opened concurrently on
            // the one environment.
            SQLHDBC dbc = ConnectTo(m_env, TestServerConnectionString(), error);
            if (dbc == SQL_NULL_HDBC) return failures.Add("connect failed: " + error);
            worker->Run(dbc, until);
            Disconnect(dbc);
        });
    }
    // 4 statements on one connection; a result that came in part would hold the connection
    // for its statement alone, so these stay within one chunk
    std::string error;
    SQLHDBC shared = ConnectTo(m_env, TestServerConnectionString(), error);
    ASSERT_TRUE(shared != SQL_NULL_HDBC) << error;
    for (int id = 16; id < 20; ++id) {
        Worker* worker = workers.emplace_back(std::make_unique<Worker>(id, table, 500, failures)).get();
        threads.emplace_back([worker, shared, until] { worker->Run(shared, until); });
    }
    // The join must come before the disconnect, since four workers still hold statements on the
    // shared connection, and before the failures and counters are read.
    for (std::thread& thread : threads) thread.join();
    Disconnect(shared);

    for (const std::string& failure : failures.List()) ADD_FAILURE() << failure;
    long inserted = 0;
    for (const auto& worker : workers) {
        EXPECT_GT(worker->Rounds(), 0);
        inserted += worker->InsertedRows();
    }
    std::string count = "SELECT count(*) FROM " + table;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(count.data()), SQL_NTS)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(m_stmt)));
    SQLBIGINT rows = 0;
    SQLGetData(m_stmt, 1, SQL_C_SBIGINT, &rows, 0, nullptr);
    SQLFreeStmt(m_stmt, SQL_CLOSE);
    // Each worker added eight per insert whose statuses all passed; the table's total must agree
    // with their sum.
    EXPECT_EQ(rows, inserted);
    std::cout << "[ stress   ] 20 threads, " << inserted / static_cast<long>(kArraySize) << " rounds in "
              << StressSeconds() << " s\n";
    Exec("DROP TABLE " + table);
}

} // namespace
