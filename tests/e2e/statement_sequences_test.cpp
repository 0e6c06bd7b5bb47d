// One statement handle serves text after text: whatever an earlier text left behind (its results,
// its plan, its parameters, an open load), the next reads exactly as it would on a new handle.

#include "OdbcSession.h"

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// Runs pairs of texts on ODBC handles and flattens what a caller can observe into one string, so
// that two runs compare as plain text. In the first test a used handle is unbound and then probed,
// and the same probe on a new handle supplies the expected string, so no expected result is
// written out by hand. The second test walks texts in which a statement fails and checks that
// nothing follows the failure. Both tests work on one table, created before and dropped after
// each, over the connection the base class holds.
class StatementSequences : public OdbcSession {
protected:
    // Small parts: a result of a few thousand rows arrives in several.
    std::string ExtraSettings() const override { return ";ResultBufferSize=1"; }

    void SetUp() override
    {
        // A fatal assertion in the base leaves only the base's function; this macro makes it end
        // this one too, so the CREATE isn't tried without a session.
        ASSERT_NO_FATAL_FAILURE(OdbcSession::SetUp());
        // A skip in the base also returns only from there, so it has to be asked for before the
        // table is created.
        if (IsSkipped()) return;
        Exec("CREATE TABLE " + m_table + " (n int, word varchar(10))");
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even after a failed or skipped SetUp, when there may be no
        // connection to drop the table on.
        if (m_connected) {
            // One case of the first test turns autocommit off; this covers a test that ended
            // before turning it back on.
            SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
            Exec("DROP TABLE " + m_table);
        }
        OdbcSession::TearDown();
    }

    // The text is taken by value because ODBC wants a non-const buffer. std::string ends it with a
    // null, which is what SQL_NTS looks for.
    static SQLRETURN Direct(SQLHSTMT stmt, std::string sql)
    {
        return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
    }

    static SQLRETURN Prepare(SQLHSTMT stmt, std::string sql)
    {
        return SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
    }

    // Everything the application can learn of a call's outcome and of every result it gave: the
    // return codes, the diagnostic records, the parameters and the columns as described, the rows
    // or the row count.
    static std::string Outcome(SQLHSTMT stmt, SQLRETURN rc)
    {
        // The records are read at once: the next ODBC call on the handle, even a describing one,
        // would replace them.
        std::string outcome = "rc " + std::to_string(rc) + "\n" + Diagnostics(stmt);
        if (SQL_SUCCEEDED(rc)) outcome += Parameters(stmt);
        // For two SELECTs this appends the first result, "more 0", the second result and "more
        // 100", where 100 is SQL_NO_DATA and ends the loop. An error from SQLMoreResults ends it
        // too, after its records are added.
        while (SQL_SUCCEEDED(rc)) {
            outcome += Result(stmt);
            rc = SQLMoreResults(stmt);
            outcome += "more " + std::to_string(rc) + "\n" + Diagnostics(stmt);
        }
        SQLFreeStmt(stmt, SQL_CLOSE);
        return outcome;
    }

    static std::string Diagnostics(SQLHSTMT stmt)
    {
        std::string records;
        // Records count from 1, and the first number past the last one fails the call, which is
        // the only way out of the loop. SQLGetDiagRec posts no records of its own, so reading
        // doesn't disturb them.
        for (SQLSMALLINT number = 1;; ++number) {
            SQLCHAR state[6] = {};
            SQLINTEGER native = 0;
            SQLCHAR text[1024] = {};
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, number, state, &native, text, sizeof text,
                                             &length)))
                return records;
            records += std::string("diag ") + reinterpret_cast<char*>(state) + " " + std::to_string(native) + " " +
                       reinterpret_cast<char*>(text) + "\n";
        }
    }

    static std::string Parameters(SQLHSTMT stmt)
    {
        SQLSMALLINT count = 0;
        SQLNumParams(stmt, &count);
        std::string described = "parameters " + std::to_string(count) + "\n";
        for (SQLUSMALLINT number = 1; number <= count; ++number) {
            // The zeros matter: a field the driver leaves unset then reads the same on both
            // handles instead of as stack garbage.
            SQLSMALLINT type = 0;
            SQLULEN size = 0;
            SQLSMALLINT digits = 0;
            SQLSMALLINT nullable = 0;
            SQLDescribeParam(stmt, number, &type, &size, &digits, &nullable);
            described += "parameter " + std::to_string(type) + " " + std::to_string(size) + " " +
                         std::to_string(digits) + " " + std::to_string(nullable) + "\n";
        }
        return described;
    }

    static std::string Result(SQLHSTMT stmt)
    {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        // No columns means a statement without a result set, such as an INSERT, so its row count
        // stands in for the rows.
        if (columns == 0) {
            SQLLEN count = 0;
            SQLRowCount(stmt, &count);
            return "count " + std::to_string(count) + "\n";
        }
        std::string result = Columns(stmt, columns);
        SQLRETURN rc;
        // rc outlives the loop and goes into the text, so rows that end normally (100) differ from
        // rows cut off by an error (-1), even if the rows read are the same.
        while (SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
            result += "row";
            for (SQLUSMALLINT column = 1; column <= columns; ++column) {
                char cell[256] = {};
                SQLLEN length = 0;
                SQLGetData(stmt, column, SQL_C_CHAR, cell, sizeof cell, &length);
                // The length tells NULL from an empty string, as the cell buffer is empty for
                // both.
                result += length == SQL_NULL_DATA ? std::string(" NULL") : std::string(" '") + cell + "'";
            }
            result += "\n";
        }
        return result + "fetch " + std::to_string(rc) + "\n" + Diagnostics(stmt);
    }

    static std::string Columns(SQLHSTMT stmt, SQLSMALLINT columns)
    {
        std::string described;
        for (SQLUSMALLINT column = 1; column <= columns; ++column) {
            SQLCHAR name[128] = {};
            SQLSMALLINT nameLength = 0;
            SQLSMALLINT type = 0;
            SQLULEN size = 0;
            SQLSMALLINT digits = 0;
            SQLSMALLINT nullable = 0;
            SQLDescribeCol(stmt, column, name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
            SQLCHAR typeName[128] = {};
            // Adds the data source's own type name, since different types can share one SQL type
            // code.
            SQLColAttribute(stmt, column, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, nullptr, nullptr);
            described += std::string("column ") + reinterpret_cast<char*>(name) + " " + std::to_string(type) + " " +
                         std::to_string(size) + " " + std::to_string(digits) + " " + std::to_string(nullable) +
                         " " + reinterpret_cast<char*>(typeName) + "\n";
        }
        return described;
    }

    SQLHSTMT NewHandle()
    {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The caller frees the handle.
        EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt)));
        return stmt;
    }

    // A statement with nothing bound and single parameter sets, as an application leaves it
    // before its next text.
    static void Unbind(SQLHSTMT stmt)
    {
        SQLFreeStmt(stmt, SQL_CLOSE);
        // Drops bound addresses that may no longer be valid, such as the length indicator local to
        // the data-at-execution case.
        SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        // SQL_RESET_PARAMS leaves this attribute alone. Left at 3 after an array INSERT, it would
        // make the next execution read three values from the single one a probe binds.
        SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    }

    // Prepares INSERT INTO the table with the rows (n, word) as one parameter array, and runs it.
    SQLRETURN InsertRows(SQLHSTMT stmt, std::vector<SQLINTEGER>& numbers, std::vector<char>& words)
    {
        EXPECT_EQ(Prepare(stmt, "INSERT INTO " + m_table + " VALUES (?, ?)"), SQL_SUCCESS);
        SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(numbers.size()), 0);
        SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, numbers.data(), 0, nullptr);
        // The 10 is the distance between elements, so words needs 10 bytes per number. With no
        // length array, each word must end in a null.
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, words.data(), 10, nullptr);
        return SQLExecute(stmt);
    }

    // The process id keeps runs that share a database from using the same table.
    const std::string m_table = "sequences_" + std::to_string(getpid());
};

TEST_F(StatementSequences, ATextReadsAsOnANewHandleWhateverTheHandleRanBefore)
{
    std::vector<SQLINTEGER> numbers = {1, 2, 3};
    std::vector<char> words(30);
    // Places "w1", "w2" and "w3" at offsets 0, 10 and 20, the layout InsertRows binds.
    for (size_t i = 0; i < numbers.size(); ++i) snprintf(&words[i * 10], 10, "w%d", numbers[i]);
    const std::string copyFile = OdbcFolder().Write(m_table + ".txt", "4\tfour\n5\tfive\n");
    // Each leaves the handle as an application would after its call; its return code shows it ran
    // as meant.
    const struct {
        const char* name;
        SQLRETURN rc;
        std::function<SQLRETURN(SQLHSTMT)> run;
    } befores[] = {
        {"nothing", SQL_SUCCESS, [](SQLHSTMT) { return SQL_SUCCESS; }},
        {"an INSERT", SQL_SUCCESS,
         [&](SQLHSTMT s) { return Direct(s, "INSERT INTO " + m_table + " VALUES (9, 'nine')"); }},
        {"a failed statement", SQL_ERROR, [](SQLHSTMT s) { return Direct(s, "SELECT nosuch FROM nowhere"); }},
        {"a failed prepare", SQL_ERROR, [](SQLHSTMT s) { return Prepare(s, "SELECT nosuch FROM nowhere"); }},
        {"a text of two statements, read in part", SQL_SUCCESS,
         [](SQLHSTMT s) {
             // One row of the first result is fetched; the second statement's result is never
             // reached.
             Direct(s, "SELECT 1 AS x; SELECT 'y' AS y, 2.5 AS z");
             return SQLFetch(s);
         }},
        {"a long result set, read in part", SQL_SUCCESS,
         [](SQLHSTMT s) {
             Direct(s, "SELECT n, 'text of the row ' || n AS t FROM generate_series(1, 20000) AS n");
             return SQLFetch(s);
         }},
        {"a result set of other columns", SQL_SUCCESS,
         [](SQLHSTMT s) { return Direct(s, "SELECT 'a' AS n, 2 AS b, NULL AS c"); }},
        {"a prepared statement not run", SQL_SUCCESS,
         [](SQLHSTMT s) { return Prepare(s, "SELECT 1.5 AS n, 'b' AS word"); }},
        {"an INSERT of a parameter array", SQL_SUCCESS, [&](SQLHSTMT s) { return InsertRows(s, numbers, words); }},
        {"a batch-insert stream left open", SQL_SUCCESS,
         [&](SQLHSTMT s) {
             // This is set on the connection, not on the handle, so it outlasts the handle and the
             // loop below has to undo it.
             SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
             return InsertRows(s, numbers, words);
         }},
        {"a COPY LOCAL", SQL_SUCCESS,
         [&](SQLHSTMT s) { return Direct(s, "COPY " + m_table + " FROM LOCAL '" + copyFile + "'"); }},
        {"data at execution abandoned", SQL_SUCCESS,
         [&](SQLHSTMT s) {
             SQLLEN atExecution = SQL_DATA_AT_EXEC;
             Prepare(s, "INSERT INTO " + m_table + " VALUES (?, 'x')");
             SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_INTEGER, 0, 0, nullptr, 0, &atExecution);
             // Execution stops here to ask for the value. SQLParamData selects the parameter and
             // SQLPutData sends "7", but the cancel comes before the second SQLParamData that
             // would complete the INSERT.
             SQLExecute(s);
             SQLPOINTER token = nullptr;
             SQLParamData(s, &token);
             SQLPutData(s, const_cast<char*>("7"), 1);
             return SQLCancel(s);
         }},
    };
    const struct {
        const char* name;
        std::function<SQLRETURN(SQLHSTMT)> run;
    } probes[] = {
        {"a direct SELECT", [](SQLHSTMT s) { return Direct(s, "SELECT 7 AS n, 'seven' AS word"); }},
        {"a prepared SELECT of a parameter",
         [](SQLHSTMT s) {
             // Static because the lambda returns before Outcome reads the results, and the bound
             // address must stay valid until then.
             static SQLINTEGER value = 42;
             Prepare(s, "SELECT CAST(? AS varchar(8)) AS v, 'w' AS word");
             SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0, nullptr);
             return SQLExecute(s);
         }},
        {"a text of two statements", [](SQLHSTMT s) { return Direct(s, "SELECT 1 AS a; SELECT 'b' AS b, 2 AS c"); }},
        {"a text of a row count and a long result set",
         [&](SQLHSTMT s) {
             // The INSERT selects no rows, so the table stays as it was however often the probe
             // runs.
             return Direct(s, "INSERT INTO " + m_table + " SELECT * FROM " + m_table +
                                  " WHERE false; SELECT n FROM generate_series(1, 12000) AS n");
         }},
        {"an UPDATE of no row", [&](SQLHSTMT s) { return Direct(s, "UPDATE " + m_table + " SET n = n WHERE n < 0"); }},
        {"a failed SELECT", [](SQLHSTMT s) { return Direct(s, "SELECT 1 / 0 AS n"); }},
    };
    // Twelve befores by six probes make 72 pairs. Rows the befores leave in the table don't
    // matter, as no probe's outcome depends on them.
    for (const auto& before : befores) {
        for (const auto& probe : probes) {
            SCOPED_TRACE(std::string(probe.name) + " after " + before.name);
            SQLHSTMT used = NewHandle();
            EXPECT_EQ(before.run(used), before.rc);
            Unbind(used);
            const std::string reused = Outcome(used, probe.run(used));
            SQLFreeHandle(SQL_HANDLE_STMT, used);
            // Without autocommit, a failed probe would leave the transaction failed for the next.
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            // Must follow the rollback: switching autocommit on commits an open transaction, which
            // would keep the rows of the open load.
            SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
            SQLHSTMT fresh = NewHandle();
            const std::string expected = Outcome(fresh, probe.run(fresh));
            SQLFreeHandle(SQL_HANDLE_STMT, fresh);
            EXPECT_EQ(reused, expected);
        }
    }
}

// A failed statement ends the results of its text, whether it fails at the execution, in a later
// part of its own rows, or where its result is reached after a long one: the server ran nothing of
// the text after it, and every SQLMoreResults from then on finds no further result.
TEST_F(StatementSequences, AFailedStatementEndsTheResultsOfItsText)
{
    // Ends each text with a row that must not arrive; the count at the end of the test looks for
    // it.
    const std::string insert = "; insert into " + m_table + " values (5, 'never')";
    const struct {
        const char* name;
        std::string text;
        // 22012 is division by zero, met at n = 3 of 5 and at n = 30000 of 50000. 42P01 is an
        // undefined table.
        const char* state;
    } cases[] = {
        {"fails at the execution", "select 1 / (n - 3) from generate_series(1, 5) n" + insert, "22012"},
        {"fails in a later part of its rows", "select 1 / (n - 30000) from generate_series(1, 50000) n" + insert,
         "22012"},
        {"fails after a long result",
         "select n from generate_series(1, 50000) n; insert into no_such_table_here values (1)" + insert, "42P01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SQLHSTMT stmt = NewHandle();
        SQLRETURN rc = Direct(stmt, c.text);
        while (SQL_SUCCEEDED(rc)) {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(stmt, &columns);
            // Without columns nothing is fetched and rc keeps its success. Otherwise the loop
            // leaves SQL_NO_DATA at the end of the rows or SQL_ERROR where they break off.
            while (columns > 0 && SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
            }
            // An error from the fetch is kept, since another call would replace both it and the
            // records State reads below. SQL_NO_DATA only ends this result, so the next one is
            // asked for.
            rc = rc == SQL_ERROR ? rc : SQLMoreResults(stmt);
        }
        ASSERT_EQ(rc, SQL_ERROR);
        EXPECT_EQ(State(SQL_HANDLE_STMT, stmt), c.state);
        EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA) << State(SQL_HANDLE_STMT, stmt);
        // Asked twice to show that the end is lasting and not just the first answer after the
        // error.
        EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA) << State(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    // Zero rows over all three cases shows that the server ran none of the trailing INSERTs.
    EXPECT_EQ(Column(Direct(m_stmt, "select count(*) from " + m_table), 1), std::vector<Cell>{Cell("0")});
}

}  // namespace
