// A session that the server kills (the connection dropped unanswered) or stops (a FATAL
// administrator shutdown, as on a server restart) in the middle of a batch-insert stream, an
// array of parameter sets, a COPY LOCAL or a commit. The call that meets the loss answers 08S01,
// or the server's SQLSTATE, within a bounded time, with the message of what it was doing; the
// parameter statuses tell the sets that were sent and not stored from those never sent; the
// connection then reads as dead, later calls fail cleanly, the handles free and disconnect
// without touching freed memory (the sanitizer build checks that), a new connection works, and
// nothing of the lost transaction was committed.

#include "../e2e/OdbcSession.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 50;
// So many rows that the stream is still being sent when the server goes.
constexpr int kLongRows = 100000;
// Generous: a lost connection is noticed at once, a hang would run into the test's timeout.
constexpr double kBoundSeconds = 15.0;

// What the session does once the fault is armed.
enum class Work {
    Stream,      // a parameter-array INSERT, sent as a batch-insert stream
    LongStream,  // the same with kLongRows rows
    InsertEach,  // a parameter-array INSERT that cannot stream: executed once per set
    Insert,      // one plain INSERT
    CopyFile,    // a COPY LOCAL from a client file
};

// The call after the work that must meet the loss; None when the work itself meets it.
enum class Ending { None, Commit, Rollback, AutocommitOn, Isolation, Prepare, Disconnect };

// Sets taken by an execution that was still sending when the loss came: some, not all.
constexpr int kSomeSets = -1;

// What the parameter statuses of an array that met the loss say: the sets processed (sent), of
// which the first `stored` were stored; the others sent are errors, the rest unused.
struct ArrayOutcome {
    int processed;
    int stored;
};

struct LostCase {
    const char* name;
    const char* fault;  // the test server's session fault
    bool autocommit;
    Work work;
    Ending ending;
    const char* state;  // of the failing call
    const char* text;   // a part of its message; empty: any
    std::optional<ArrayOutcome> array = std::nullopt;  // for an array that meets the loss itself
    long committed = 0;                                 // rows a new connection finds afterwards
};

std::ostream& operator<<(std::ostream& out, const LostCase& c) { return out << c.name; }

const char kAdminShutdown[] = "administrator command";
const char kCommitFailed[] = "The transaction could not be committed";
const char kRollbackFailed[] = "The transaction could not be rolled back";
const char kSettingFailed[] = "The connection setting could not be applied";

const LostCase kCases[] = {
    {"KilledMidStream", "kill at end of batch", false, Work::Stream, Ending::None, "08S01", "",
     ArrayOutcome{kRows, 0}},
    {"KilledMidLongStream", "kill at copy data 1000", false, Work::LongStream, Ending::None, "08S01", "",
     ArrayOutcome{kSomeSets, 0}},
    {"KilledAtStreamEndOfAutocommitExecute", "kill at end of load", true, Work::Stream, Ending::None, "08S01", "",
     ArrayOutcome{kRows, 0}},
    {"KilledMidArray", "kill at execute 3", false, Work::InsertEach, Ending::None, "08S01", "", ArrayOutcome{3, 0}},
    {"KilledMidAutocommitArray", "kill at execute 3", true, Work::InsertEach, Ending::None, "08S01", "",
     ArrayOutcome{3, 2}, 2},
    {"KilledAtStreamEndOfCommit", "kill at end of load", false, Work::Stream, Ending::Commit, "08S01", kCommitFailed},
    {"StoppedAtStreamEndOfCommit", "stop at end of load", false, Work::Stream, Ending::Commit, "57P01",
     kAdminShutdown},
    {"KilledAtStreamEndOfRollback", "kill at end of load", false, Work::Stream, Ending::Rollback, "08S01",
     kRollbackFailed},
    {"KilledAtStreamEndOfAutocommitSetter", "kill at end of load", false, Work::Stream, Ending::AutocommitOn,
     "08S01", kSettingFailed},
    {"KilledAtStreamEndOfIsolationSetter", "kill at end of load", false, Work::Stream, Ending::Isolation, "08S01",
     kSettingFailed},
    {"KilledAtStreamEndOfPrepare", "kill at end of load", false, Work::Stream, Ending::Prepare, "08S01", ""},
    {"KilledAtStreamEndOfDisconnect", "kill at end of load", false, Work::Stream, Ending::Disconnect, "", ""},
    {"KilledAtCommitAfterStream", "kill at commit", false, Work::Stream, Ending::Commit, "08S01", ""},
    {"KilledAtCommit", "kill at commit", false, Work::Insert, Ending::Commit, "08S01", ""},
    {"StoppedAtCommit", "stop at commit", false, Work::Insert, Ending::Commit, "57P01", kAdminShutdown},
    {"KilledMidCopyLocal", "kill at end of batch", true, Work::CopyFile, Ending::None, "08S01", ""},
};

class LostConnection : public OdbcSession, public testing::WithParamInterface<LostCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OdbcSession::SetUp());
        if (IsSkipped()) return;
        m_table = std::string("lost_") + GetParam().name;
        Exec("DROP TABLE IF EXISTS " + m_table);
        Exec("CREATE TABLE " + m_table + " (id INTEGER, name VARCHAR(16))");
    }

    SQLRETURN SetAutocommit(bool on)
    {
        return SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                 reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    }

    // A parameter-array INSERT of `rows` rows, with its statuses and processed count recorded;
    // `value` is how the name's parameter is written.
    SQLRETURN InsertArray(int rows, const std::string& value = "?")
    {
        m_ids.resize(rows);
        m_names.assign(static_cast<size_t>(rows) * kNameSize, '\0');
        m_nameLengths.assign(rows, SQL_NTS);
        for (int i = 0; i < rows; ++i) {
            m_ids[i] = i + 1;
            std::snprintf(&m_names[static_cast<size_t>(i) * kNameSize], kNameSize, "row %d", i + 1);
        }
        m_statuses.assign(rows, kUnwritten);
        m_processed = 0;
        std::string sql = "INSERT INTO " + m_table + " (id, name) VALUES (?, " + value + ")";
        EXPECT_EQ(SQLPrepare(m_stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_SUCCESS)
            << State(m_stmt);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(rows)), 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAM_STATUS_PTR, m_statuses.data(), 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &m_processed, 0);
        SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, m_ids.data(), 0, nullptr);
        SQLBindParameter(m_stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, kNameSize, 0, m_names.data(),
                         kNameSize, m_nameLengths.data());
        return SQLExecute(m_stmt);
    }

    SQLRETURN DoWork(Work work)
    {
        std::string sql;
        switch (work) {
        case Work::Stream:
            return InsertArray(kRows);
        case Work::LongStream:
            return InsertArray(kLongRows);
        case Work::InsertEach:
            // An expression among the values keeps the INSERT off the stream.
            return InsertArray(kRows, "? || ''");
        case Work::Insert:
            sql = "INSERT INTO " + m_table + " VALUES (1, 'one')";
            break;
        case Work::CopyFile:
            sql = "COPY " + m_table + " FROM LOCAL '" + OdbcFolder().Write(m_table + ".txt", "1\tone\n2\ttwo\n") +
                  "'";
            break;
        }
        return SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
    }

    // The call that meets the loss, and the handle its diagnostics are on.
    SQLRETURN End(Ending ending, SQLSMALLINT& type, SQLHANDLE& handle)
    {
        type = SQL_HANDLE_DBC;
        handle = m_dbc;
        switch (ending) {
        case Ending::Commit:
            return SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT);
        case Ending::Rollback:
            return SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        case Ending::AutocommitOn:
            return SetAutocommit(true);
        case Ending::Isolation:
            return SQLSetConnectAttr(m_dbc, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(SQL_TXN_SERIALIZABLE),
                                     0);
        case Ending::Prepare: {
            type = SQL_HANDLE_STMT;
            handle = m_other;
            std::string sql = "SELECT 1";
            return SQLPrepare(m_other, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
        }
        case Ending::Disconnect:
            // The statements go with the connection.
            m_connected = false;
            m_stmt = SQL_NULL_HSTMT;
            return SQLDisconnect(m_dbc);
        case Ending::None:
            break;
        }
        return SQL_ERROR;
    }

    bool IsDead()
    {
        SQLUINTEGER dead = SQL_CD_FALSE;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)));
        return dead == SQL_CD_TRUE;
    }

    // Rows of the test's table seen by a new connection, which then drops the table.
    long CommittedRowsAndDrop()
    {
        SQLHDBC dbc = SQL_NULL_HDBC;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &dbc)));
        std::string text = "DRIVER={Kestova};Server=" + Env("KESTOVA_TEST_HOST") + ";Port=" + Env("KESTOVA_TEST_PORT") +
                           ";Database=kestova;UID=md5_user;PWD=" + Env("KESTOVA_TEST_PASSWORD") + ";SSLMode=disable";
        const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                              nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        EXPECT_TRUE(SQL_SUCCEEDED(rc)) << "a new connection after the loss: " << State(SQL_HANDLE_DBC, dbc);
        long count = -1;
        if (SQL_SUCCEEDED(rc) && SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
            std::string sql = "SELECT count(*) FROM " + m_table;
            SQLINTEGER value = 0;
            if (SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)) &&
                SQL_SUCCEEDED(SQLFetch(stmt)) &&
                SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_LONG, &value, 0, nullptr))) {
                count = value;
            }
            SQLFreeStmt(stmt, SQL_CLOSE);
            sql = "DROP TABLE " + m_table;
            EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)));
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            SQLDisconnect(dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return count;
    }

    // The statuses as the execution left them: the sets processed, the first `stored` of them
    // stored, the other processed ones errors (or without diagnostics), the rest unused.
    void ExpectOutcome(const ArrayOutcome& outcome)
    {
        const int rows = static_cast<int>(m_statuses.size());
        const int processed = static_cast<int>(m_processed);
        if (outcome.processed == kSomeSets) {
            EXPECT_GT(processed, outcome.stored);
            EXPECT_LT(processed, rows);
        } else {
            EXPECT_EQ(processed, outcome.processed);
        }
        for (int i = 0; i < rows; ++i) {
            const SQLUSMALLINT status = m_statuses[i];
            const bool expected = i < outcome.stored ? status == SQL_PARAM_SUCCESS
                                  : i < processed    ? status == SQL_PARAM_ERROR || status == SQL_PARAM_DIAG_UNAVAILABLE
                                                     : status == SQL_PARAM_UNUSED;
            ASSERT_TRUE(expected) << "set " << i + 1 << " of " << rows << " (" << processed
                                  << " processed) has status " << status;
        }
    }

    static constexpr int kNameSize = 16;
    static constexpr SQLUSMALLINT kUnwritten = 99;
    std::string m_table;
    SQLHSTMT m_other = SQL_NULL_HSTMT;
    std::vector<SQLINTEGER> m_ids;
    std::vector<char> m_names;
    std::vector<SQLLEN> m_nameLengths;
    std::vector<SQLUSMALLINT> m_statuses;
    SQLULEN m_processed = 0;
};

std::string Message(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    return reinterpret_cast<char*>(text);
}

TEST_P(LostConnection, FailsCleanlyAndCommitsNothing)
{
    const LostCase& c = GetParam();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_other)));
    Exec(std::string("set session fault to '") + c.fault + "'");
    ASSERT_TRUE(SQL_SUCCEEDED(SetAutocommit(c.autocommit))) << State(SQL_HANDLE_DBC, m_dbc);

    const auto start = std::chrono::steady_clock::now();
    SQLRETURN rc = DoWork(c.work);
    SQLSMALLINT type = SQL_HANDLE_STMT;
    SQLHANDLE handle = m_stmt;
    if (c.ending != Ending::None) {
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << "the work before the fault: " << State(m_stmt);
        rc = End(c.ending, type, handle);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), kBoundSeconds);

    if (c.ending == Ending::Disconnect) {
        // Over a lost server the session still closes: the application can connect again.
        EXPECT_TRUE(SQL_SUCCEEDED(rc)) << State(SQL_HANDLE_DBC, m_dbc);
    } else {
        EXPECT_EQ(rc, SQL_ERROR);
        EXPECT_EQ(State(type, handle), c.state) << Message(type, handle);
        EXPECT_NE(Message(type, handle).find(c.text), std::string::npos) << Message(type, handle);
        EXPECT_TRUE(IsDead());
        if (c.array) {
            ExpectOutcome(*c.array);
        }

        // Later calls fail at once, and the failed end of a stream is not tried again.
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        std::string sql = "SELECT 1";
        EXPECT_EQ(SQLExecDirect(m_other, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_ERROR);
        EXPECT_EQ(State(m_other), "08S01") << Message(SQL_HANDLE_STMT, m_other);
        if (!c.autocommit) {  // with autocommit on there is no transaction to end
            EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK), SQL_ERROR);
            EXPECT_EQ(State(SQL_HANDLE_DBC, m_dbc), "08S01") << Message(SQL_HANDLE_DBC, m_dbc);
        }

        // Freeing the statements first runs the executors' destructors over the dead connection.
        EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, m_stmt), SQL_SUCCESS);
        m_stmt = SQL_NULL_HSTMT;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLDisconnect(m_dbc))) << State(SQL_HANDLE_DBC, m_dbc);
        m_connected = false;
    }
    const std::chrono::duration<double> total = std::chrono::steady_clock::now() - start;
    EXPECT_LT(total.count(), kBoundSeconds);

    EXPECT_EQ(CommittedRowsAndDrop(), c.committed);
}

INSTANTIATE_TEST_SUITE_P(Faults, LostConnection, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LostCase>& info) { return std::string(info.param.name); });

}  // namespace
