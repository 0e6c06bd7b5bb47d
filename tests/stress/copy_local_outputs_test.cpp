// COPY LOCAL loads that fail while they run: an EXCEPTIONS or REJECTED DATA file that cannot be
// written (a full device, a FIFO whose reader left, a FIFO nobody reads until the query timeout),
// and a cancel or timeout that reaches the server while it stores a batch. Each fails the statement
// with an error that tells the reason, leaves the session in step and stores what the error says.

#include "StressSession.h"

#include <chrono>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// Feeds rows to an input FIFO once the driver opens it, after taking away the only reader of an
// output FIFO: the driver, which opened that output when the load started, then meets EPIPE.
class ReaderLeaves {
public:
    ReaderLeaves(const std::string& input, const std::string& output, std::string rows)
        : m_reader(open(output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          m_thread([this, input, rows] {
              // Waits for the driver's open without blocking, so that a load that never opens
              // the input cannot hang the test.
              int fd = -1;
              for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
                  fd = open(input.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
              close(m_reader);
              if (fd < 0) return;
              EXPECT_EQ(write(fd, rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
              close(fd);
          })
    {
    }
    ~ReaderLeaves() { m_thread.join(); }

private:
    int m_reader;
    std::thread m_thread;
};

class CopyLocalFailures : public OdbcSession {
protected:
    void SetUp() override
    {
        OdbcSession::SetUp();
        if (IsSkipped()) return;
        Exec("CREATE TEMP TABLE copy_target (a int, b text)");
    }

    SQLRETURN ExecDirect(const std::string& sql)
    {
        std::string text = sql;
        return SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    }

    SQLRETURN Load(const std::string& inputs, const std::string& rejected)
    {
        return ExecDirect("COPY copy_target FROM LOCAL " + inputs + " REJECTED DATA '" + rejected + "'");
    }

    // The load's error as the application reads it, then the proof that the session is in step:
    // it answers a query, with the rows the load left behind, and is not dead.
    void ExpectFailedInStep(SQLRETURN rc, const char* state, const std::string& text, const char* rowsLeft)
    {
        EXPECT_EQ(rc, SQL_ERROR);
        const std::string diagnostic = Diagnostic(SQL_HANDLE_STMT, m_stmt);
        EXPECT_EQ(diagnostic.substr(0, 5), state) << diagnostic;
        EXPECT_NE(diagnostic.find(text), std::string::npos) << diagnostic;
        SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(0), 0);
        EXPECT_EQ(Column(ExecDirect("SELECT count(*) FROM copy_target"), 1), std::vector<Cell>{Cell(rowsLeft)});
        SQLUINTEGER dead = SQL_CD_TRUE;
        SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
        EXPECT_EQ(dead, static_cast<SQLUINTEGER>(SQL_CD_FALSE));
        Exec("TRUNCATE copy_target");
    }

    const TempFolder m_dir;
};

// The file and the system's reason are named. A batch before the last is answered by reporting the
// failure, which ends the load with nothing stored; after the last batch the server has ended the
// load already, and the error says that its rows were kept.
TEST_F(CopyLocalFailures, AnOutputThatCannotBeWrittenFailsTheLoadAndLeavesTheSessionInStep)
{
    const std::string first = m_dir.Write("first.csv", "1,one\nx,bad\n");
    const std::string second = m_dir.Write("second.csv", "2,two\n");
    const std::string fed = m_dir.Path() + "/fed.fifo";
    const std::string left = m_dir.Path() + "/left.fifo";
    ASSERT_EQ(mkfifo(fed.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(left.c_str(), 0600), 0);
    {
        SCOPED_TRACE("a FIFO whose reader left, first of two batches");
        ReaderLeaves leaving(fed, left, "1,one\nx,bad\n");
        ExpectFailedInStep(Load("'" + fed + "', '" + second + "'", left), "HY000",
                           "Could not write file [" + left + "]: Broken pipe", "0");
    }

    if (geteuid() != 0) GTEST_SKIP() << "a device node of the test's own needs root";
    // A full device of the test's own, never one of /dev.
    const std::string full = m_dir.Path() + "/full";
    ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);
    const std::string noSpace = "Could not write file [" + full + "]: No space left on device";
    {
        SCOPED_TRACE("a full device, first of two batches");
        ExpectFailedInStep(Load("'" + first + "', '" + second + "'", full), "HY000", noSpace, "0");
    }
    {
        SCOPED_TRACE("a full device, last batch");
        ExpectFailedInStep(Load("'" + first + "'", full), "HY000",
                           noSpace + "; the server had already ended the load and kept its rows (COPY 1)", "1");
    }
}

// The query timeout ends a write to a FIFO that nobody reads; the answer is still read to its end.
TEST_F(CopyLocalFailures, AQueryTimeoutOnAnOutputNobodyReadsEndsTheLoad)
{
    // More rejected rows than a pipe holds.
    std::string rows;
    for (int i = 0; i < 10; ++i) rows += "x," + std::string(8192, 'r') + "\n";
    const std::string first = m_dir.Write("first.csv", rows);
    const std::string second = m_dir.Write("second.csv", "2,two\n");
    const std::string unread = m_dir.Path() + "/unread.fifo";
    ASSERT_EQ(mkfifo(unread.c_str(), 0600), 0);
    const int reader = open(unread.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0);

    ExpectFailedInStep(Load("'" + first + "', '" + second + "'", unread), "HYT00", "", "0");
    close(reader);
}

// A cancel or timeout that reaches the server while it stores a batch ends the load as failed,
// with nothing stored. A trigger holds the batch in the server long enough.
TEST_F(CopyLocalFailures, ACancelOrTimeoutWhileTheServerStoresABatchEndsTheLoadWithNothingStored)
{
    Exec("CREATE FUNCTION pg_temp.slow_row() RETURNS trigger LANGUAGE plpgsql AS "
         "$$ BEGIN PERFORM pg_sleep(3); RETURN NEW; END $$");
    Exec("CREATE TRIGGER slow_row BEFORE INSERT ON copy_target FOR EACH ROW WHEN (NEW.a = 2) "
         "EXECUTE FUNCTION pg_temp.slow_row()");
    const std::string input = m_dir.Write("in.csv", "1,one\n2,two\n3,three\n");
    for (const bool timeout : {true, false}) {
        SCOPED_TRACE(timeout ? "query timeout 1" : "SQLCancel after 1 s");
        SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout ? 1 : 0), 0);
        std::thread canceller([&] {
            if (timeout) return;
            std::this_thread::sleep_for(std::chrono::seconds(1));
            SQLCancel(m_stmt);
        });
        const SQLRETURN rc = ExecDirect("COPY copy_target FROM LOCAL '" + input + "'");
        canceller.join();
        ExpectFailedInStep(rc, timeout ? "HYT00" : "HY008", "", "0");
    }
}

}  // namespace
