// Parameter values reach the server as the application gave them: data at execution on the
// prepared path (one set) and the stream path (arrays), and date-time escapes in character data.

#include "OdbcSession.h"

#include <cstring>

namespace {

SQLCHAR* Text(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// The pieces of one value put with SQLPutData; nullptr alone puts SQL_NULL_DATA.
using Pieces = std::vector<const char*>;

class ParameterValues : public OdbcSession {
protected:
    // Inserts (row number, value put in pieces) for each row, sets of setSize at a time.
    void InsertPieces(const std::vector<Pieces>& rows, SQLULEN setSize)
    {
        ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(m_stmt, Text("insert into put (n, s) values (?, ?)"), SQL_NTS)))
            << State(m_stmt);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(setSize), 0);
        std::vector<SQLINTEGER> numbers(setSize);
        std::vector<SQLLEN> atExecution(setSize, SQL_LEN_DATA_AT_EXEC(0));
        SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, numbers.data(), 0, nullptr);
        // The token of each set is its element of numbers: the row it stands for.
        SQLBindParameter(m_stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, numbers.data(),
                         sizeof(SQLINTEGER), atExecution.data());
        for (size_t first = 0; first < rows.size(); first += setSize) {
            for (SQLULEN i = 0; i < setSize; ++i) numbers[i] = static_cast<SQLINTEGER>(first + i);
            ASSERT_EQ(SQLExecute(m_stmt), SQL_NEED_DATA) << State(m_stmt);
            SQLPOINTER token = nullptr;
            SQLRETURN rc;
            while ((rc = SQLParamData(m_stmt, &token)) == SQL_NEED_DATA) {
                for (const char* piece : rows.at(static_cast<size_t>(*static_cast<SQLINTEGER*>(token)))) {
                    const SQLLEN length = piece == nullptr ? SQL_NULL_DATA : static_cast<SQLLEN>(std::strlen(piece));
                    ASSERT_TRUE(SQL_SUCCEEDED(SQLPutData(m_stmt, const_cast<char*>(piece), length))) << State(m_stmt);
                }
            }
            ASSERT_TRUE(SQL_SUCCEEDED(rc)) << State(m_stmt);
        }
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    }
};

TEST_F(ParameterValues, EmptyValuesPutAtExecutionStayEmptyNotNull)
{
    const std::vector<Pieces> rows = {{""}, {"a", "", "b"}, {nullptr}, {"", ""}};
    const std::vector<Cell> expected = {"", "ab", Cell(), ""};
    for (SQLULEN setSize : {1, 2}) {
        SCOPED_TRACE(setSize == 1 ? "prepared" : "stream");
        Exec("create temp table put (n int, s varchar(20))");
        ASSERT_NO_FATAL_FAILURE(InsertPieces(rows, setSize));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(m_stmt, Text("select s from put order by n"), SQL_NTS)));
        std::vector<Cell> stored;
        for (const auto& row : Rows()) stored.push_back(row.at(0));
        EXPECT_EQ(stored, expected);
        Exec("drop table put");
    }
}

// A GUID parameter (SQL_GUID, as pyodbc binds every uuid.UUID, with a column size of 16) goes as
// its canonical text, from SQLGUID or from text in either case, into a uuid column and a character
// column alike; text that is no GUID is 22018.
TEST_F(ParameterValues, GuidParametersGoAsTheirCanonicalText)
{
    Exec("create temp table g (n int, u uuid, s varchar(40))");
    SQLGUID guid{0x6F9619FF, 0x8B86, 0xD011, {0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF}};
    char upper[] = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    char nope[] = "6F9619FF-8B86";
    const struct {
        SQLSMALLINT cType;
        SQLPOINTER value;
        const char* state;
    } sources[] = {{SQL_C_GUID, &guid, ""}, {SQL_C_CHAR, upper, ""}, {SQL_C_CHAR, nope, "22018"}};
    SQLINTEGER n = 0;
    for (const auto& source : sources) {
        SCOPED_TRACE(n);
        SQLLEN length = source.cType == SQL_C_GUID ? static_cast<SQLLEN>(sizeof guid) : SQL_NTS;
        SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &n, 0, nullptr);
        for (SQLUSMALLINT column = 2; column <= 3; ++column) {
            ASSERT_EQ(SQLBindParameter(m_stmt, column, SQL_PARAM_INPUT, source.cType, SQL_GUID, 16, 0, source.value,
                                       0, &length),
                      SQL_SUCCESS)
                << State(m_stmt);
        }
        const SQLRETURN rc = SQLExecDirect(m_stmt, Text("insert into g values (?, ?, ?)"), SQL_NTS);
        EXPECT_EQ(SQL_SUCCEEDED(rc) ? "" : State(m_stmt), source.state);
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        ++n;
    }
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(m_stmt, Text("select u::text, s from g order by n"), SQL_NTS)));
    const Cell canonical = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
    EXPECT_EQ(Rows(), (std::vector<std::vector<Cell>>{{canonical, canonical}, {canonical, canonical}}));
}

// A wide value with a unit that is no character is refused, as the server refuses invalid UTF-8
// in a narrow one (22021): nothing is stored, one row or an array.
// Direct statements with and without parameters in turn on one handle: each is described and run
// with its own parameters (none, a bound one, one left unbound) and its own column.
TEST_F(ParameterValues, StatementsWithAndWithoutParametersTakeTurns)
{
    SQLINTEGER bound = 7;
    struct Step {
        const char* text;
        bool bind;
        const char* state;  // "" for success
        const char* column;
        const char* value;
    };
    const Step steps[] = {
        {"select 1 as a", false, "", "a", "1"},
        {"select ?::int + 1 as b", true, "", "b", "8"},
        {"select 2 as a", true, "", "a", "2"},
        {"select ?::int as c", false, "07002", "", ""},
        {"select 3 as a", false, "", "a", "3"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        if (step.bind) {
            SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &bound, 0, nullptr);
        }
        const SQLRETURN rc = SQLExecDirect(m_stmt, Text(step.text), SQL_NTS);
        if (*step.state != '\0') {
            EXPECT_EQ(rc, SQL_ERROR);
            EXPECT_EQ(State(m_stmt), step.state);
            continue;
        }
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << State(m_stmt);
        SQLCHAR name[32] = {};
        SQLSMALLINT nameLength = 0;
        SQLDescribeCol(m_stmt, 1, name, sizeof name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        EXPECT_STREQ(reinterpret_cast<char*>(name), step.column);
        EXPECT_EQ(Rows(), (std::vector<std::vector<Cell>>{{Cell(step.value)}}));
    }
}

// A statement followed only by semicolons, comments and white space is one statement: its marker
// takes the bound value, prepared or run directly.
TEST_F(ParameterValues, AMarkerBeforeATrailingCommentIsBound)
{
    Exec("create temp table tails (n int)");
    SQLINTEGER bound = 41;
    const std::string tails[] = {"; -- end", "; /* end */", " ;; /* end */\n-- more\n"};
    for (const std::string& tail : tails) {
        for (const bool direct : {false, true}) {
            SCOPED_TRACE(tail + (direct ? " run directly" : " prepared"));
            SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
            SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &bound, 0, nullptr);
            const auto run = [&](const std::string& text) {
                if (direct) return SQLExecDirect(m_stmt, Text(text.c_str()), SQL_NTS);
                EXPECT_EQ(SQLPrepare(m_stmt, Text(text.c_str()), SQL_NTS), SQL_SUCCESS) << State(m_stmt);
                SQLSMALLINT count = 0;
                SQLNumParams(m_stmt, &count);
                EXPECT_EQ(count, 1);
                return SQLExecute(m_stmt);
            };
            EXPECT_EQ(Column(run("select cast(? as integer) + 1" + tail), 1), std::vector<Cell>{Cell("42")});
            EXPECT_EQ(run("insert into tails values (?)" + tail), SQL_SUCCESS) << State(m_stmt);
        }
    }
    SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
    EXPECT_EQ(Column(SQLExecDirect(m_stmt, Text("select count(*) from tails where n = 41"), SQL_NTS), 1),
              std::vector<Cell>{Cell("6")});
}

TEST_F(ParameterValues, WideTextThatIsNoCharactersIsRefused)
{
    Exec("create temp table words (s varchar(20))");
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(m_stmt, Text("insert into words values (?)"), SQL_NTS))) << State(m_stmt);
    SQLWCHAR wide[2][4] = {{'a', 0xD800, 'b', 0}, {0xDC00, 0}};
    SQLLEN nts[2] = {SQL_NTS, SQL_NTS};
    SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 20, 0, wide, sizeof wide[0], nts);
    for (SQLULEN sets : {1, 2}) {
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(sets), 0);
        EXPECT_EQ(SQLExecute(m_stmt), SQL_ERROR);
        EXPECT_EQ(State(m_stmt), "22021");
    }
    SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(m_stmt, Text("select count(*) from words"), SQL_NTS)));
    EXPECT_EQ(Rows(), (std::vector<std::vector<Cell>>{{"0"}}));
}

// As Perl's DBD::ODBC binds by default: each parameter described, and bound as SQL_VARCHAR text of
// the described column size. A number's digits may outnumber its precision (a double is FLOAT of
// 15): the server reads the number, so it is stored exactly. Text past a character column's size
// is still refused, naming the parameter.
TEST_F(ParameterValues, TextBoundAtItsDescribedSizeIsHeldToItOnlyForCharacterColumns)
{
    const struct {
        const char* column;
        const char* value;
        const char* outcome;  // the stored text, or a part of the message of 22001
    } cases[] = {
        {"double precision", "3.141592653589793", "3.141592653589793"},
        {"double precision", "-1.2345678901234568e-300", "-1.2345678901234568e-300"},
        {"numeric(20,6)", "12345678901234.567891", "12345678901234.567891"},
        {"date", "February 29, 2024", "2024-02-29"},
        {"varchar(5)", "abcde", "abcde"},
        {"varchar(5)", "abcdef", "parameter 2 has 6 characters, more than its column size of 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value);
        Exec(std::string("create temp table typed (n int, v ") + c.column + ")");
        ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(m_stmt, Text("insert into typed values (?, ?)"), SQL_NTS)));
        SQLSMALLINT type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLDescribeParam(m_stmt, 2, &type, &size, &digits, &nullable))) << State(m_stmt);
        SQLINTEGER number = 1;
        SQLLEN nts = SQL_NTS;
        SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &number, 0, nullptr);
        SQLBindParameter(m_stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0, const_cast<char*>(c.value), 0,
                         &nts);
        if (SQL_SUCCEEDED(SQLExecute(m_stmt))) {
            SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
            ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(m_stmt, Text("select v::text from typed"), SQL_NTS)));
            EXPECT_EQ(Rows(), std::vector<std::vector<Cell>>{{c.outcome}});
        } else {
            EXPECT_EQ(State(m_stmt), "22001");
            EXPECT_NE(Diagnostic(m_stmt).find(c.outcome), std::string::npos) << Diagnostic(m_stmt);
            SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        }
        Exec("drop table typed");
    }
}

// Under each DriverStringConversions setting: with input conversions off the text goes to the
// server as given, so the escape must be unwrapped before either.
class StringConversions : public OdbcSession, public testing::WithParamInterface<const char*> {
protected:
    std::string ExtraSettings() const override { return std::string(";DriverStringConversions=") + GetParam(); }
};

TEST_P(StringConversions, DateTimeEscapesInCharacterParametersAreConverted)
{
    const struct {
        SQLSMALLINT type;
        const char* text;
        const char* stored;
    } cases[] = {
        {SQL_TYPE_TIMESTAMP, "{ts '2024-02-29 13:14:15.5'}", "2024-02-29 13:14:15.5"},
        {SQL_TYPE_TIMESTAMP, " { TS'1999-12-31 23:59:59' } ", "1999-12-31 23:59:59"},
        {SQL_TYPE_DATE, "{d '2024-02-29'}", "2024-02-29"},
        {SQL_TYPE_TIME, "{t '13:14:15'}", "13:14:15"},
        {SQL_TYPE_DATE, "2024-03-01", "2024-03-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string cast = c.type == SQL_TYPE_DATE ? "date" : c.type == SQL_TYPE_TIME ? "time" : "timestamp";
        const std::string select = "select cast(? as " + cast + ")::text";
        SQLLEN length = SQL_NTS;
        SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, c.type, 26, 6, const_cast<char*>(c.text), 0,
                         &length);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(m_stmt, Text(select.c_str()), SQL_NTS))) << State(m_stmt);
        EXPECT_EQ(Rows(), std::vector<std::vector<Cell>>{{c.stored}});
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, StringConversions, testing::Values("BOTH", "INPUT", "OUTPUT", "NONE"));

}  // namespace
