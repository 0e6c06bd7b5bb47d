/*
 * Checks, against a live PostgreSQL session, how result sets stream rows, count them, pass on the
 * later results of a multi-statement text and describe their columns. A streaming test first asks
 * for small parts, then sends its text through the connection and gives the first result to a
 * KPQResultSet, which fetches the rest as it is moved. Result sets for further statements are
 * chained through m_nextResult before the text is started, and get their content while the one
 * before them is read or closed. Because all of them share one connection, several tests finish
 * with a fresh statement to show that nothing was left pending on it. The column tests work from
 * prepared descriptions and read no rows.
 */
#include "SessionFixture.h"

#include "ErrorException.h"
#include "ExecutorSupport.h"
#include "KSimpleRowCountResult.h"

#include <sqlext.h>

#include <string>

namespace {

using Kestova::KPGResult;
using Kestova::KPQResultSet;
using Kestova::KSimpleRowCountResult;

// 3000 rows of about 200 bytes: many parts at the smallest result buffer. Every seventh first
// cell is NULL.
constexpr char LARGE_SELECT[] = "SELECT CASE WHEN n % 7 = 0 THEN NULL ELSE n::varchar END, repeat('x', 200) "
                                "FROM generate_series(1, 3000) n";
// Must equal the upper bound of the series in LARGE_SELECT, since the tests compare it with the
// number of rows they read.
constexpr int64_t LARGE_ROWS = 3000;

// Start and Run return void because the ASSERT macros need it. A failed ASSERT leaves just the
// helper, so the calling test goes on after it.
class ResultSetTest : public SessionTest {
protected:
    bool Next(KPQResultSet& resultSet) { return resultSet.Move(Kit::DSI_DIRECTION_NEXT, 0); }

    // Runs text and hands its first result to resultSet, as the executor does.
    void Start(KPQResultSet& resultSet, const std::string& text, ExecStatusType expected)
    {
        KPGResult result = Wire().ExecuteLargeAfterParse(text);
        // The expected status tells whether the text streams: PGRES_PARTIAL_RESULT means more
        // parts are to come, PGRES_TUPLES_OK that the whole result is already here.
        ASSERT_EQ(result.GetResultStatus(), expected) << Wire().GetErrorMessage();
        resultSet.Initialize(result, true);
        // libpq reports PGRES_FATAL_ERROR for a null result, so after a successful ASSERT above
        // this status means that the handle was emptied, not that the statement failed.
        EXPECT_EQ(result.GetResultStatus(), PGRES_FATAL_ERROR) << "the result set did not take the result over";
    }

    // Moves through the rest of the rows; returns how many there were.
    int64_t ReadToEnd(KPQResultSet& resultSet)
    {
        int64_t rows = 0;
        while (Next(resultSet)) {
            ++rows;
        }
        return rows;
    }

    void Run(const std::string& sql)
    {
        // Accepts whatever is not a fatal error, so CREATE and INSERT, which return no rows, pass
        // as well as a query would.
        ASSERT_NE(Wire().Execute(sql).GetResultStatus(), PGRES_FATAL_ERROR) << Wire().GetErrorMessage();
    }

    // The session still runs statements.
    void ExpectSessionUsable()
    {
        // The answer is computed by the server, so 42 can't be a row left over from one of the
        // tests' own statements.
        KPGResult result = Wire().Execute("SELECT 41 + 1");
        ASSERT_EQ(result.GetResultStatus(), PGRES_TUPLES_OK) << Wire().GetErrorMessage();
        EXPECT_STREQ(result.GetCellValue(0, 0), "42");
    }
};

TEST_F(ResultSetTest, ReadsEveryRowAcrossPartsAndCountsThemAtTheEnd)
{
    // Has to come before Start: the part size must be small when the text is sent, or the result
    // might arrive whole and not as the partial result expected below.
    UseSmallParts();
    KPQResultSet resultSet(m_statement.get());
    Start(resultSet, LARGE_SELECT, PGRES_PARTIAL_RESULT);
    // With the first part alone in hand the total isn't known yet; it becomes available once the
    // last row has been passed.
    EXPECT_FALSE(resultSet.HasRowCount());

    // One value for every row, handed in as the kit's cursor does: marked not NULL each time.
    Kit::SqlTypeMetadata* type = resultSet.GetSelectColumns()->GetColumn(0)->GetMetadata();
    std::unique_ptr<Kit::SqlData> value = Kestova::KSqlDataFactory().CreateNewSqlData(type);
    int64_t rows = 0;
    while (Next(resultSet)) {
        ++rows;
        // Clearing the flag before each fetch means a NULL seen at row 7 or 14 was set by
        // RetrieveData itself, and that row 8 does not inherit the NULL of row 7.
        value->SetNull(false);
        resultSet.RetrieveData(0, value.get(), 0, -1);
        const std::string cell =
            value->IsNull() ? "<null>" : std::string(static_cast<const char*>(value->GetBuffer()), value->GetLength());
        // Row 6 must give "6", row 7 "<null>" and row 8 "8". Comparing with the running number
        // also catches rows lost, repeated or swapped where one part ends and the next begins.
        ASSERT_EQ(cell, rows % 7 == 0 ? "<null>" : std::to_string(rows)) << "row " << rows;
        ASSERT_EQ(Cell(resultSet, 1), std::string(200, 'x'));
    }
    EXPECT_EQ(rows, LARGE_ROWS);
    EXPECT_TRUE(resultSet.HasRowCount());
    EXPECT_EQ(resultSet.GetRowCount(), static_cast<uint64_t>(LARGE_ROWS));
    // Asked twice because moving past the end must be repeatable: it stays at the end and neither
    // fetches again nor starts over.
    EXPECT_FALSE(Next(resultSet));
    EXPECT_FALSE(Next(resultSet));
    ExpectSessionUsable();
}

TEST_F(ResultSetTest, ASecondExecutionCountsItsOwnRowsOnly)
{
    UseSmallParts();
    KPQResultSet resultSet(m_statement.get());
    Start(resultSet, LARGE_SELECT, PGRES_PARTIAL_RESULT);
    EXPECT_EQ(ReadToEnd(resultSet), LARGE_ROWS);

    // The first result has been read to its end by now, which leaves the connection free for this
    // second text.
    KPGResult again = Wire().ExecuteLargeAfterParse("SELECT n::varchar, 'y' FROM generate_series(1, 10) n");
    resultSet.Initialize(again, false);
    // Ten short rows fit in one part, so the count is known before any row is read. A total
    // carried over from the first execution would show as 3000 or 3010 below.
    EXPECT_TRUE(resultSet.HasRowCount());
    EXPECT_EQ(ReadToEnd(resultSet), 10);
    EXPECT_EQ(resultSet.GetRowCount(), 10u);
    EXPECT_EQ(resultSet.GetSelectColumns()->GetColumnCount(), 2u);
}

TEST_F(ResultSetTest, AnEmptyResultHasNoRowAndCountsZero)
{
    KPQResultSet resultSet(m_statement.get());
    Start(resultSet, "SELECT 1 WHERE false", PGRES_TUPLES_OK);
    EXPECT_FALSE(Next(resultSet));
    // Zero is a known count here, distinct from a count that is not yet available.
    EXPECT_TRUE(resultSet.HasRowCount());
    EXPECT_EQ(resultSet.GetRowCount(), 0u);
}

TEST_F(ResultSetTest, LaterResultsOfATextAreReadyOnceTheFirstIsRead)
{
    Run("CREATE TEMP TABLE later_results (n int)");
    UseSmallParts();
    KPQResultSet first(m_statement.get());
    KSimpleRowCountResult second(Kit::DSI_ROW_COUNT_UNKNOWN);
    KPQResultSet third(m_statement.get());
    // The links point at local objects, so a result set does not own its successor. They are set
    // before Start so that the later results have somewhere to go when the first one ends.
    first.m_nextResult = &second;
    second.m_nextResult = &third;

    Start(first, std::string(LARGE_SELECT) + "; INSERT INTO later_results VALUES (1), (2); SELECT 'last'",
          PGRES_PARTIAL_RESULT);
    EXPECT_FALSE(second.HasRowCount());
    EXPECT_EQ(ReadToEnd(first), LARGE_ROWS);

    // Nothing was called on second in between: reading first to its end also took in the INSERT's
    // result, whose two value rows give the count of 2.
    EXPECT_TRUE(second.HasRowCount());
    EXPECT_EQ(second.GetRowCount(), 2u);
    ASSERT_TRUE(Next(third));
    EXPECT_EQ(Cell(third, 0), "last");
    EXPECT_FALSE(Next(third));
    ExpectSessionUsable();
}

// The server runs nothing of the text after the failed statement: the failure stays with that
// statement's result, for the move onto it to report, and the results after it stay empty.
TEST_F(ResultSetTest, AFailureAmongTheLaterResultsIsKeptForItsStatementsResult)
{
    UseSmallParts();
    KPQResultSet first(m_statement.get());
    KPQResultSet second(m_statement.get());
    KSimpleRowCountResult third(Kit::DSI_ROW_COUNT_UNKNOWN);
    KPQResultSet fourth(m_statement.get());
    first.m_nextResult = &second;
    second.m_nextResult = &third;
    third.m_nextResult = &fourth;

    Start(first, std::string(LARGE_SELECT) + "; SELECT 'next'; INSERT INTO no_such_table VALUES (1); SELECT 2",
          PGRES_PARTIAL_RESULT);
    // The failure further on in the text must not spoil the first result: all 3000 rows still
    // arrive and the move past the last one simply returns false.
    EXPECT_EQ(ReadToEnd(first), LARGE_ROWS);
    EXPECT_FALSE(second.m_failure.has_value());
    ASSERT_TRUE(Next(second));
    EXPECT_EQ(Cell(second, 0), "next");
    ASSERT_TRUE(third.m_failure.has_value());
    // 42P01 is PostgreSQL's code for an undefined table. Code and message are both kept, so the
    // error can be reported later as the server gave it.
    EXPECT_EQ(third.m_failure->GetSqlState(), "42P01");
    EXPECT_NE(std::string(third.m_failure->what()).find("no_such_table"), std::string::npos)
        << third.m_failure->what();
    // A failed statement leaves the count unknown, not zero, so it can't be mistaken for an INSERT
    // that added no rows.
    EXPECT_FALSE(third.HasRowCount());
    // The server ran nothing after the failed statement.
    EXPECT_FALSE(fourth.m_failure.has_value());
    EXPECT_FALSE(Next(fourth));
    ExpectSessionUsable();
}

TEST_F(ResultSetTest, ClosingASingleStatementMidStreamCancelsIt)
{
    UseSmallParts();
    KPQResultSet resultSet(m_statement.get());
    // About 40 MB of rows, so after one move nearly all of the result is still outstanding when
    // the cursor is closed. No next result is linked, so nothing after this statement has to be
    // preserved.
    Start(resultSet, "SELECT n, repeat('x', 200) FROM generate_series(1, 200000) n", PGRES_PARTIAL_RESULT);
    ASSERT_TRUE(Next(resultSet));
    resultSet.CloseCursor();
    ExpectSessionUsable();
}

TEST_F(ResultSetTest, ClosingMidStreamWithAFollowingStatementReadsOnToIt)
{
    UseSmallParts();
    KPQResultSet first(m_statement.get());
    KPQResultSet second(m_statement.get());
    first.m_nextResult = &second;
    Start(first, std::string(LARGE_SELECT) + "; SELECT 'next'", PGRES_PARTIAL_RESULT);
    ASSERT_TRUE(Next(first));
    // A PostgreSQL cancel ends the whole text, the statements after the current one included. With
    // second waiting, the remaining rows of first have to be read and dropped instead.
    first.CloseCursor();
    EXPECT_FALSE(Next(first));

    ASSERT_TRUE(Next(second));
    EXPECT_EQ(Cell(second, 0), "next");
    EXPECT_FALSE(Next(second));
    ExpectSessionUsable();
}

// Result sets of statements described alike share their columns, not their base column names: a
// name once answered stays the answer while another result set of the same columns streams, for
// which it cannot be had and is empty, with a warning saying why.
TEST_F(ResultSetTest, ABaseColumnNameOnceAnsweredStaysTheResultSetsAnswer)
{
    UseSmallParts();
    Run("CREATE TEMP TABLE named (v varchar(100))");
    // 3000 rows of 90 characters are enough to stream in small parts, while the LIMIT 1 query on
    // the same table arrives complete.
    Run("INSERT INTO named SELECT repeat('x', 90) FROM generate_series(1, 3000)");
    KPQResultSet answered(m_statement.get());
    KPQResultSet streaming(m_statement.get());
    ExecutorTest::RecordingListener listener;
    // The listener is captured by reference and never cleared, so its warnings add up over the
    // calls and the size of 1 checked below covers all of them so far.
    const auto baseName = [&](KPQResultSet& resultSet) {
        return resultSet.GetSelectColumns()->GetBaseColumnName(0, listener).GetAsUTF8();
    };
    Start(answered, "SELECT v AS alias FROM named LIMIT 1", PGRES_TUPLES_OK);
    EXPECT_EQ(baseName(answered), "v");
    Start(streaming, "SELECT v AS alias FROM named", PGRES_PARTIAL_RESULT);
    // Asked again while the other result set is streaming, so the name has to come from the answer
    // kept earlier; the empty warning list confirms that no lookup failed.
    EXPECT_EQ(baseName(answered), "v");
    EXPECT_TRUE(listener.warnings.empty());
    EXPECT_EQ(baseName(streaming), "");
    ASSERT_EQ(listener.warnings.size(), 1u);
    EXPECT_EQ(listener.warnings[0].sqlState, "01000");
    streaming.CloseCursor();
    // Closing ends the stream, and the name can be had again: the empty answer given meanwhile was
    // not kept as the final one.
    EXPECT_EQ(baseName(streaming), "v");
}

TEST_F(ResultSetTest, ColumnsFollowTheRowDescriptionAndTheConnectionsNaming)
{
    Run("CREATE TEMP TABLE described (v varchar(100) NOT NULL, n int)");
    // One description serves all the cases below, so differences between their columns come from
    // the settings alone.
    const Kestova::KPGDescribeResult description =
        Wire().Prepare("described_plan", "SELECT v, n, 1 + 1 AS computed FROM described");

    struct Case {
        const char* name;
        bool threePartNaming;
        bool jetClient;
        const char* catalog;
        int16_t integerType;
        int16_t integerPrecision;
    };
    const Case cases[] = {
        {"plain", false, false, "", SQL_BIGINT, 0},
        {"three-part naming", true, false, "kestova", SQL_BIGINT, 0},
        {"Jet client", false, true, "", SQL_NUMERIC, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All of these are assigned in each round, before SetupColumns, so no case sees a setting
        // left by the one before.
        Settings().m_threePartNaming = c.threePartNaming;
        Settings().m_isJetClient = c.jetClient;
        Settings().m_database = "kestova";
        KPQResultSet resultSet(m_statement.get());
        resultSet.SetupColumns(description);
        Kit::IColumns* columns = resultSet.GetSelectColumns();
        ASSERT_EQ(columns->GetColumnCount(), 3u);

        const Kit::DSIColumnMetadata& v = columns->GetColumn(0)->GetColumnMetadata();
        EXPECT_EQ(v.m_name.GetAsUTF8(), "v");
        EXPECT_EQ(v.m_label.GetAsUTF8(), "v");
        EXPECT_EQ(v.m_tableName.GetAsUTF8(), "described");
        // The table is temporary and PostgreSQL picks its schema's name per session, so the test
        // can require a name but not a particular one.
        EXPECT_FALSE(v.m_schemaName.GetAsUTF8().empty());
        EXPECT_EQ(v.m_catalogName.GetAsUTF8(), c.catalog);
        EXPECT_EQ(v.m_nullable, Kit::DSI_NO_NULLS);
        EXPECT_EQ(v.m_searchable, Kit::DSI_SEARCHABLE);
        EXPECT_EQ(v.m_updatable, Kit::DSI_READWRITE_UNKNOWN);
        EXPECT_EQ(columns->GetColumn(0)->GetMetadata()->GetSqlType(), SQL_VARCHAR);
        EXPECT_EQ(columns->GetColumn(0)->GetMetadata()->GetLengthOrIntervalPrecision(), 100u);

        const Kit::SqlTypeMetadata* n = columns->GetColumn(1)->GetMetadata();
        EXPECT_EQ(columns->GetColumn(1)->GetColumnMetadata().m_nullable, Kit::DSI_NULLABLE);
        EXPECT_EQ(n->GetSqlType(), c.integerType);
        if (c.jetClient) {
            // Nineteen digits hold the largest 64-bit integer, 9223372036854775807. The 0 in the
            // other cases is not compared.
            EXPECT_EQ(n->GetPrecision(), c.integerPrecision);
            EXPECT_EQ(n->GetScale(), 0);
        }

        const Kit::DSIColumnMetadata& computed = columns->GetColumn(2)->GetColumnMetadata();
        EXPECT_EQ(computed.m_name.GetAsUTF8(), "computed");
        // An expression belongs to no table, so table and schema are empty while the alias still
        // gives the name.
        EXPECT_EQ(computed.m_tableName.GetAsUTF8(), "");
        EXPECT_EQ(computed.m_schemaName.GetAsUTF8(), "");
    }
}

} // namespace

// Result sets share the column list of a description only while every part the columns are made
// of is the same; any difference gets columns of its own, which say so.
TEST_F(ResultSetTest, ColumnsAreSharedOnlyBetweenDescriptionsOfTheSameColumns)
{
    struct Case {
        const char* text;
        const char* name;
        int16_t sqlType;
        // A size of 0 means that the length is not checked, as for the integer columns.
        uint64_t columnSize;
    };
    // Each differs from the one before in one part: name, type modifier, type, table.
    const Case cases[] = {
        {"SELECT v AS a FROM described", "a", SQL_VARCHAR, 100},
        {"SELECT v AS b FROM described", "b", SQL_VARCHAR, 100},
        {"SELECT v::varchar(50) AS b FROM described", "b", SQL_VARCHAR, 50},
        {"SELECT n AS b FROM described", "b", SQL_BIGINT, 0},
        {"SELECT 1::bigint AS b", "b", SQL_BIGINT, 0},
    };
    Run("CREATE TEMP TABLE described (v varchar(100) NOT NULL, n int)");
    int plan = 0;
    KPQResultSet first(m_statement.get());
    KPQResultSet second(m_statement.get());
    // Starting from 0 makes the first round require a stamp other than 0.
    uint64_t previousStamp = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // While first is set up, second still holds the columns of the previous round, so a list
        // wrongly reused from there would show as an unchanged stamp. The counter gives each
        // Prepare its own plan name, two per round, so sharing can't depend on the name.
        first.SetupColumns(Wire().Prepare("shared_plan_" + std::to_string(plan++), c.text));
        second.SetupColumns(Wire().Prepare("shared_plan_" + std::to_string(plan++), c.text));
        Kit::IColumns* columns = first.GetSelectColumns();
        EXPECT_NE(columns->GetDescriptionStamp(), previousStamp);
        previousStamp = columns->GetDescriptionStamp();
        ASSERT_EQ(columns->GetColumnCount(), 1u);
        Kit::IColumn* column = columns->GetColumn(0);
        // Compares the pointers, not the contents: two equal but separate columns would fail here.
        EXPECT_EQ(second.GetSelectColumns()->GetColumn(0), column) << "described alike, yet not shared";
        EXPECT_EQ(second.GetSelectColumns()->GetDescriptionStamp(), previousStamp);
        EXPECT_EQ(column->GetColumnMetadata().m_name.GetAsUTF8(), c.name);
        EXPECT_EQ(column->GetMetadata()->GetSqlType(), c.sqlType);
        if (c.columnSize != 0) {
            EXPECT_EQ(column->GetMetadata()->GetLengthOrIntervalPrecision(), c.columnSize);
        }
    }
}
