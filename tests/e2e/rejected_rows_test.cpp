// Failed rows and statements through unixODBC: every parameter set the server did not store is an
// error the application sees, with the server's SQLSTATE and text where the server gives them.

#include "OdbcSession.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// One diagnostic record of a statement. The row number counts from 1 over the application's
// parameter array, so the third row bound reports 3.
struct Record {
    std::string state;
    std::string text;
    SQLLEN row = 0;
};

// Each column of a parameter array: fixed-width text cells, bound column-wise.
struct TextColumn {
    // Serves both as the size of a cell and as the distance between cells, so the constructor and
    // the buffer length given to SQLBindParameter have to agree on it. A cell holds up to 31
    // characters and a terminator.
    static constexpr SQLLEN kWidth = 32;
    std::vector<char> cells;
    std::vector<SQLLEN> lengths;

    // The cells start zeroed and at most 31 bytes are copied into each, so a terminator always
    // remains for SQL_NTS to find. A missing value leaves its cell empty and is told apart from an
    // empty text by its length entry alone.
    explicit TextColumn(const std::vector<Cell>& values) : cells(values.size() * kWidth), lengths(values.size())
    {
        for (size_t i = 0; i < values.size(); ++i) {
            lengths[i] = values[i] ? SQL_NTS : SQL_NULL_DATA;
            if (values[i]) std::strncpy(&cells[i * kWidth], values[i]->c_str(), kWidth - 1);
        }
    }
};

// Gives each test a table of its own session holding the one row 1, 'ann'. The tests lean on that
// row: id 1 is their ready-made duplicate key, and a final list of ids of just "1" proves that
// nothing was stored.
class RejectedRowsTest : public OdbcSession {
protected:
    void SetUp() override
    {
        OdbcSession::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that method, so it has to be
        // asked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Each constraint is there to reject something: the key a repeated id, varchar(3) a longer
        // name, NOT NULL a missing one, and the int and date columns text that does not convert.
        Exec("CREATE TEMP TABLE people (id int PRIMARY KEY, name varchar(3) NOT NULL, born date)");
        Exec("INSERT INTO people VALUES (1, 'ann', '2000-01-01')");
    }

    // Collects the diagnostics of m_stmt, or of the given statement, in the driver's order. Call
    // it straight after the call under test, since the next ODBC function on the same handle
    // clears them.
    std::vector<Record> Records(SQLHSTMT stmt = SQL_NULL_HSTMT)
    {
        stmt = stmt == SQL_NULL_HSTMT ? m_stmt : stmt;
        std::vector<Record> records;
        // Diagnostic records are numbered from 1, and asking for one past the last returns
        // SQL_NO_DATA, which ends the loop.
        for (SQLSMALLINT number = 1;; ++number) {
            SQLCHAR state[6] = {};
            SQLINTEGER native = 0;
            SQLCHAR text[1024] = {};
            SQLSMALLINT length = 0;
            if (SQLGetDiagRec(SQL_HANDLE_STMT, stmt, number, state, &native, text, sizeof text, &length) !=
                SQL_SUCCESS)
                break;
            Record& record = records.emplace_back();
            record.state = reinterpret_cast<char*>(state);
            record.text = reinterpret_cast<char*>(text);
            // SQLGetDiagRec does not return the row, so it is fetched as a separate field of the
            // same record number.
            SQLGetDiagField(SQL_HANDLE_STMT, stmt, number, SQL_DIAG_ROW_NUMBER, &record.row, 0, nullptr);
        }
        return records;
    }

    // Kept apart from the execution so that one prepared statement can run several batches, and so
    // that a test can prepare while the connection is still free.
    void PrepareInsert()
    {
        std::string sql = "INSERT INTO people (id, name, born) VALUES (?, ?, ?)";
        EXPECT_EQ(SQLPrepare(m_stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_SUCCESS);
    }

    // Prepares the INSERT of people and runs it over the rows (id, name, born), all bound as text.
    SQLRETURN InsertPeople(const std::vector<std::array<Cell, 3>>& rows, std::vector<SQLUSMALLINT>& statuses,
                           SQLULEN& processed, const std::vector<SQLUSMALLINT>& operations = {})
    {
        PrepareInsert();
        return ExecuteInsert(rows, statuses, processed, operations);
    }

    // Runs the INSERT that PrepareInsert left on m_stmt. The statement keeps the addresses of
    // statuses, processed and the member buffers after this returns, so a caller must rebind them
    // here or let Ids clear them before the statement is executed again.
    SQLRETURN ExecuteInsert(const std::vector<std::array<Cell, 3>>& rows, std::vector<SQLUSMALLINT>& statuses,
                            SQLULEN& processed, const std::vector<SQLUSMALLINT>& operations = {})
    {
        m_columns.clear();
        for (size_t column = 0; column < 3; ++column) {
            std::vector<Cell> values;
            for (const auto& row : rows) values.push_back(row[column]);
            // The addresses of cells and lengths are taken only in the binding loop further down,
            // when all three columns are in place and the vector no longer grows.
            m_columns.emplace_back(values);
        }
        // SQL_PARAM_SUCCESS is 0, so a zeroed array would look like success. 9999 is no ODBC
        // status and shows up any entry the driver did not write.
        statuses.assign(rows.size(), 9999);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0);
        // Integer attributes travel in the pointer argument itself: the row count is cast, not
        // pointed to.
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(rows.size()), 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAM_STATUS_PTR, statuses.data(), 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
        // Copied into a member because the argument may be a temporary, while the driver is handed
        // its address.
        m_operations = operations;
        // The null pointer matters on a reused statement: it removes an operation array set by an
        // earlier execution, so that no row is ignored by mistake.
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAM_OPERATION_PTR, m_operations.empty() ? nullptr : m_operations.data(), 0);
        const SQLSMALLINT types[] = {SQL_INTEGER, SQL_VARCHAR, SQL_TYPE_DATE};
        for (SQLUSMALLINT i = 0; i < 3; ++i) {
            // Binding everything as text lets a row carry values that no native integer or date
            // could express, such as "abc" or "2001-02-30".
            SQLBindParameter(m_stmt, i + 1, SQL_PARAM_INPUT, SQL_C_CHAR, types[i], TextColumn::kWidth, 0,
                             m_columns[i].cells.data(), TextColumn::kWidth, m_columns[i].lengths.data());
        }
        return SQLExecute(m_stmt);
    }

    SQLLEN RowCount()
    {
        SQLLEN count = -1;
        SQLRowCount(m_stmt, &count);
        return count;
    }

    // Reads back what the table really holds, in id order. It first undoes what ExecuteInsert set
    // on the shared statement: with the array size left above 1 the SELECT would run as an array
    // of parameters, and with the pointers left the driver could write into buffers of the caller.
    // Executing the SELECT also replaces the prepared INSERT.
    std::vector<Cell> Ids()
    {
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAM_OPERATION_PTR, nullptr, 0);
        std::string sql = "SELECT id FROM people ORDER BY id";
        return Column(SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), 1);
    }

    // Takes the text by value because SQLExecDirect wants a pointer to non-const characters.
    SQLRETURN Direct(std::string sql) { return SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS); }

    // The buffers bound to m_stmt. They are members so that they outlive ExecuteInsert, whose
    // bindings point into them.
    std::vector<TextColumn> m_columns;
    std::vector<SQLUSMALLINT> m_operations;
};

// The server's primary message alone: no severity, no trailing line break, no context lines.
void ExpectPrimaryMessage(const std::string& text)
{
    EXPECT_TRUE(text.empty() || text.back() != '\n') << text;
    EXPECT_EQ(text.find("CONTEXT"), std::string::npos) << text;
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
}

// Runs each case as an array of one row with a single defect, so the expected SQLSTATE has one
// possible cause. With no row stored the call is SQL_ERROR, not SQL_SUCCESS_WITH_INFO.
TEST_F(RejectedRowsTest, ASingleRejectedRowFailsWithTheServersReason)
{
    const struct {
        const char* what;
        std::array<Cell, 3> row;
        const char* state;
    } cases[] = {
        {"duplicate key", {"1", "bob", "2001-01-01"}, "23505"},
        {"value too long", {"2", "bobby", "2001-01-01"}, "22001"},
        {"NULL into NOT NULL", {"3", std::nullopt, "2001-01-01"}, "23502"},
        {"text into an int", {"abc", "bob", "2001-01-01"}, "22P02"},
        {"no such date", {"4", "bob", "2001-02-30"}, "22008"},
    };
    for (const auto& c : cases) {
        std::vector<SQLUSMALLINT> statuses;
        SQLULEN processed = 0;
        EXPECT_EQ(InsertPeople({c.row}, statuses, processed), SQL_ERROR) << c.what;
        const std::vector<Record> records = Records();
        ASSERT_FALSE(records.empty()) << c.what;
        EXPECT_EQ(records[0].state, c.state) << c.what << ": " << records[0].text;
        ExpectPrimaryMessage(records[0].text);
        EXPECT_EQ(statuses[0], SQL_PARAM_ERROR) << c.what;
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    }
    // Only the row from SetUp is left, which also shows that the connection still works after five
    // failures.
    EXPECT_EQ(Ids(), (std::vector<Cell>{"1"}));
}

// Of the five rows, 10 is ignored, 11 and 12 are stored, 1 repeats the row from SetUp, and the
// last repeats 11 from earlier in the same array. Both kinds of duplicate must be caught, and
// neither may take the stored rows with it.
TEST_F(RejectedRowsTest, AnArrayMarksEachRejectedRowAndCountsTheStoredOnes)
{
    // Row 1 is ignored, so the driver's sets 2 and 4 are the application's rows 3 and 5.
    std::vector<SQLUSMALLINT> statuses;
    SQLULEN processed = 0;
    const SQLRETURN rc = InsertPeople({{{"10", "a", "2001-01-01"}},
                                       {{"11", "b", "2001-01-01"}},
                                       {{"1", "dup", "2001-01-01"}},
                                       {{"12", "c", "2001-01-01"}},
                                       {{"11", "dup", "2001-01-01"}}},
                                      statuses, processed,
                                      {SQL_PARAM_IGNORE, SQL_PARAM_PROCEED, SQL_PARAM_PROCEED, SQL_PARAM_PROCEED,
                                       SQL_PARAM_PROCEED});
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(statuses, (std::vector<SQLUSMALLINT>{SQL_PARAM_UNUSED, SQL_PARAM_SUCCESS, SQL_PARAM_ERROR,
                                                   SQL_PARAM_SUCCESS, SQL_PARAM_ERROR}));
    // Five rows less the ignored one: rejected rows count as processed.
    EXPECT_EQ(processed, 4u);
    std::vector<SQLLEN> rows;
    for (const Record& record : Records()) {
        // Class 01 is a warning; a rejected row has to be reported as an error even though the
        // call as a whole succeeded with information.
        EXPECT_NE(record.state.substr(0, 2), "01") << record.text;
        rows.push_back(record.row);
    }
    EXPECT_EQ(rows, (std::vector<SQLLEN>{3, 5}));
    EXPECT_EQ(RowCount(), 2);
    EXPECT_EQ(Ids(), (std::vector<Cell>{"1", "11", "12"}));
}

// Batches large enough that the server loads them while they still arrive, several on one open
// stream (autocommit off): each rejected row is marked in its own execution, the rest stored.
TEST_F(RejectedRowsTest, LargeBatchesOnOneStreamMarkEachRejectedRow)
{
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
    constexpr size_t kRows = 2000;
    struct Batch {
        int firstId;
        std::vector<std::pair<size_t, std::array<Cell, 3>>> bad;  // row index, replacing row
    };
    // The batches cover ids 100 to 2099 and 10000 to 11999. The first replaces id 2090 by a
    // duplicate of row 1. The second replaces its first row by a name of four characters, its row
    // at index 1000 by id 100, which the first batch stored, and its last row by a date that does
    // not exist.
    const Batch batches[] = {
        {100, {{1990, {"1", "dup", "2001-01-01"}}}},
        {10000, {{0, {"5", "long", "2001-01-01"}}, {1000, {"100", "dup", "2001-01-01"}}, {1999, {"7", "x", "2001-02-30"}}}},
    };
    PrepareInsert();
    // Starts at 1 for the row from SetUp, then grows by 1999 and 1997 to 3997.
    size_t stored = 1;
    for (const Batch& batch : batches) {
        std::vector<std::array<Cell, 3>> rows;
        for (size_t i = 0; i < kRows; ++i)
            rows.push_back({std::to_string(batch.firstId + static_cast<int>(i)), "abc", "2001-01-01"});
        std::vector<SQLUSMALLINT> expected(kRows, SQL_PARAM_SUCCESS);
        for (const auto& [index, row] : batch.bad) {
            rows[index] = row;
            expected[index] = SQL_PARAM_ERROR;
        }
        std::vector<SQLUSMALLINT> statuses;
        SQLULEN processed = 0;
        EXPECT_EQ(ExecuteInsert(rows, statuses, processed), SQL_SUCCESS_WITH_INFO) << batch.firstId;
        EXPECT_EQ(statuses, expected) << batch.firstId;
        EXPECT_EQ(RowCount(), static_cast<SQLLEN>(kRows - batch.bad.size())) << batch.firstId;
        stored += kRows - batch.bad.size();
    }
    ASSERT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT)));
    const std::vector<Cell> ids = Ids();
    EXPECT_EQ(ids.size(), stored);
    // The rows replaced by rejected ones are missing; their neighbours are there.
    for (const auto& [id, count] : {std::pair{"2090", 0}, {"2089", 1}, {"10000", 0}, {"11000", 0}, {"11999", 0},
                                    {"11998", 1}, {"100", 1}}) {
        EXPECT_EQ(std::count(ids.begin(), ids.end(), Cell(id)), count) << id;
    }
    // The server logs each rejected row with its number on the stream and PostgreSQL's reason.
    const char* logPath = std::getenv("KESTOVA_TEST_MESSAGE_LOG");
    // The log is checked only when the environment names it; the checks above hold without it.
    if (logPath == nullptr) return;
    std::ifstream log(logPath);
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // Row numbers run on across both batches and count from 1: index 1990 of the first is row
    // 1991, and indexes 0, 1000 and 1999 of the second, after 2000 earlier rows, are 2001, 3001
    // and 4000.
    for (const char* line : {"\tRejectedRow\trow=1991\treason=duplicate key value violates unique constraint",
                             "\tRejectedRow\trow=2001\treason=value too long for type character varying(3)",
                             "\tRejectedRow\trow=3001\treason=duplicate key value violates unique constraint",
                             "\tRejectedRow\trow=4000\treason=date/time field value out of range"}) {
        EXPECT_NE(logged.find(line), std::string::npos) << line;
    }
}

// Both rows repeat id 1. Partial success gives SQL_SUCCESS_WITH_INFO, but with nothing stored the
// result must be SQL_ERROR, still with one record for each row.
TEST_F(RejectedRowsTest, AnArrayWhoseEveryRowIsRejectedFails)
{
    std::vector<SQLUSMALLINT> statuses;
    SQLULEN processed = 0;
    EXPECT_EQ(InsertPeople({{{"1", "x", "2001-01-01"}}, {{"1", "y", "2001-01-01"}}}, statuses, processed), SQL_ERROR);
    EXPECT_EQ(statuses, (std::vector<SQLUSMALLINT>{SQL_PARAM_ERROR, SQL_PARAM_ERROR}));
    EXPECT_EQ(Records().size(), 2u);
    EXPECT_EQ(Ids(), (std::vector<Cell>{"1"}));
}

TEST_F(RejectedRowsTest, AnArrayOnABusyConnectionFailsAndStoresNothing)
{
    // Prepared before the other statement starts reading, so that the failure comes from the
    // execution and not from the prepare.
    PrepareInsert();
    SQLHSTMT reading = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &reading), SQL_SUCCESS);
    // Around two megabytes of result, of which one row is fetched, so the rest is still pending
    // when the INSERT runs.
    std::string big = "SELECT repeat('x', 100) FROM generate_series(1, 20000)";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(reading, reinterpret_cast<SQLCHAR*>(big.data()), SQL_NTS)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(reading)));

    std::vector<SQLUSMALLINT> statuses;
    SQLULEN processed = 0;
    EXPECT_EQ(ExecuteInsert({{{"20", "a", "2001-01-01"}}, {{"21", "b", "2001-01-01"}}}, statuses, processed),
              SQL_ERROR);
    const std::vector<Record> records = Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].state, "HY000");
    EXPECT_NE(records[0].text.find("Multiple commands cannot be active"), std::string::npos) << records[0].text;
    // Leaves open whether the driver marks the rows or does not touch them; they just may not
    // claim success.
    for (SQLUSMALLINT status : statuses) EXPECT_NE(status, SQL_PARAM_SUCCESS);

    // Ends the pending result, without which the query in Ids would meet the same busy connection.
    SQLFreeHandle(SQL_HANDLE_STMT, reading);
    EXPECT_EQ(Ids(), (std::vector<Cell>{"1"}));
}

TEST_F(RejectedRowsTest, AFailureAtTheEndOfTheLoadKeepsTheServersStateAndText)
{
    // A deferred constraint is not checked row by row, so both sevens are accepted at first and
    // the duplicate comes to light only at the end. The error then belongs to no single row, and
    // its SQLSTATE must still reach the application.
    Exec("CREATE TEMP TABLE late (id int UNIQUE DEFERRABLE INITIALLY DEFERRED)");
    std::string sql = "INSERT INTO late (id) VALUES (?)";
    ASSERT_EQ(SQLPrepare(m_stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_SUCCESS);
    SQLINTEGER ids[] = {7, 7};
    SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(2), 0);
    SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, ids, 0, nullptr);
    EXPECT_EQ(SQLExecute(m_stmt), SQL_ERROR);
    const std::vector<Record> records = Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].state, "23505") << records[0].text;
    EXPECT_NE(records[0].text.find("duplicate key value violates unique constraint"), std::string::npos)
        << records[0].text;
    ExpectPrimaryMessage(records[0].text);
}

TEST_F(RejectedRowsTest, ASelectWithAnArrayOfParametersIsRefused)
{
    std::string sql = "SELECT id FROM people WHERE id = ?";
    ASSERT_EQ(SQLPrepare(m_stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_SUCCESS);
    SQLINTEGER ids[] = {1, 2};
    SQLUSMALLINT statuses[] = {9999, 9999};
    SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(2), 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAM_STATUS_PTR, statuses, 0);
    SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, ids, 0, nullptr);
    EXPECT_EQ(SQLExecute(m_stmt), SQL_ERROR);
    EXPECT_EQ(State(m_stmt), "HYC00");
    EXPECT_NE(statuses[0], SQL_PARAM_SUCCESS);
    EXPECT_NE(statuses[1], SQL_PARAM_SUCCESS);
    // What the driver declares through SQLGetInfo has to match the refusal above, because
    // applications decide by it whether to try such a SELECT.
    SQLUINTEGER declared = 0;
    SQLGetInfo(m_dbc, SQL_PARAM_ARRAY_SELECTS, &declared, sizeof declared, nullptr);
    EXPECT_EQ(declared, static_cast<SQLUINTEGER>(SQL_PAS_NO_SELECT));
}

// The parameter is bound first, so the driver has one to deal with when the server rejects the
// column name. The first record must be that rejection, 42703, and not a later error that follows
// from it.
TEST_F(RejectedRowsTest, ADirectStatementThatFailsToPrepareKeepsItsOwnError)
{
    std::string sql = "SELECT nosuchcolumn FROM people WHERE id = ?";
    SQLINTEGER id = 1;
    SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr);
    EXPECT_EQ(SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_ERROR);
    const std::vector<Record> records = Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].state, "42703") << records[0].text;
    ExpectPrimaryMessage(records[0].text);
}

// ODBC 3 returns SQL_NO_DATA for a searched UPDATE or DELETE that touches no row, but an INSERT
// that selects nothing is a plain success. The row count is 0 in both cases, so only the return
// code tells them apart.
TEST_F(RejectedRowsTest, ASearchedChangeOfNoRowIsNoData)
{
    const struct {
        const char* sql;
        SQLRETURN rc;
        SQLLEN rows;
    } cases[] = {
        {"UPDATE people SET name = 'x' WHERE id = 99", SQL_NO_DATA, 0},
        {"DELETE FROM people WHERE id = 99", SQL_NO_DATA, 0},
        {"INSERT INTO people SELECT * FROM people WHERE false", SQL_SUCCESS, 0},
        {"UPDATE people SET name = 'x' WHERE id = 1", SQL_SUCCESS, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Direct(c.sql), c.rc) << c.sql;
        EXPECT_EQ(RowCount(), c.rows) << c.sql;
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    }
    // Prepared, with a parameter: the same answer from SQLExecute.
    std::string sql = "DELETE FROM people WHERE id = ?";
    ASSERT_EQ(SQLPrepare(m_stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_SUCCESS);
    SQLINTEGER id = 42;
    SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr);
    EXPECT_EQ(SQLExecute(m_stmt), SQL_NO_DATA);
}

// An exception raised in PL/pgSQL comes with a context line from the server, so here the check for
// a missing CONTEXT has something to catch.
TEST_F(RejectedRowsTest, AServerErrorShowsItsPrimaryMessageWithDetailAndHint)
{
    EXPECT_EQ(Direct("DO $$ BEGIN RAISE EXCEPTION 'boom' USING DETAIL = 'why', HINT = 'fix'; END $$"), SQL_ERROR);
    const std::vector<Record> records = Records();
    ASSERT_FALSE(records.empty());
    const std::string& text = records[0].text;
    ExpectPrimaryMessage(text);
    const std::string tail = "boom\nDETAIL: why\nHINT: fix";
    // Compares only the end, as the driver may put a prefix before the message. The size is tested
    // first because the unsigned subtraction would wrap on a shorter text.
    EXPECT_TRUE(text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
        << text;
}

} // namespace
