// Values fetched into character buffers keep what the server holds: the text of each row under
// every string-conversion setting, fractions and zones of times, and an error rather than a cut
// when a buffer cannot hold a value's whole digits.

#include "OdbcSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

SQLCHAR* Text(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

// A UTF-16 buffer's text, ASCII only.
std::string Narrow(const SQLWCHAR* units)
{
    std::string text;
    for (; *units != 0; ++units) text += static_cast<char>(*units);
    return text;
}

class FetchedValues : public OdbcSession {
protected:
    void Select(const std::string& sql)
    {
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(m_stmt, Text(sql), SQL_NTS))) << sql << ": " << State(m_stmt);
    }

    // Reads a column of the query's one row (of a few bytes) through a buffer of `size` bytes until
    // SQL_NO_DATA: every call reports what remains and delivers all of its buffer but the
    // terminator, until the last.
    std::string ReadInPieces(const std::string& query, SQLUSMALLINT column, SQLSMALLINT cType, SQLLEN size,
                             SQLLEN terminator)
    {
        Select(query);
        EXPECT_EQ(SQLFetch(m_stmt), SQL_SUCCESS);
        std::string joined;
        std::string buffer(static_cast<size_t>(size), '\0');
        for (SQLLEN remaining = -1;;) {
            if (joined.size() > 64) {
                ADD_FAILURE() << "no end in sight";
                break;
            }
            SQLLEN length = 0;
            const SQLRETURN rc = SQLGetData(m_stmt, column, cType, buffer.data(), size, &length);
            if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc)) {
                EXPECT_EQ(rc, SQL_NO_DATA) << State(m_stmt);
                break;
            }
            if (remaining != -1) {
                EXPECT_EQ(length, remaining);
            }
            const SQLLEN delivered = std::min(length, size - terminator);
            if (delivered <= 0) {
                ADD_FAILURE() << "a piece without data";
                break;
            }
            joined.append(buffer.data(), static_cast<size_t>(delivered));
            remaining = length - delivered;
        }
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        return joined;
    }

    // Columns 1 and 2 of the fetched row, read as SQL_C_CHAR and as SQL_C_WCHAR, are both the text.
    void ExpectTextInBothWidths(const char* text)
    {
        char narrow[64] = {};
        EXPECT_EQ(SQLGetData(m_stmt, 1, SQL_C_CHAR, narrow, sizeof narrow, nullptr), SQL_SUCCESS) << State(m_stmt);
        EXPECT_STREQ(narrow, text);
        SQLWCHAR wide[64] = {};
        EXPECT_EQ(SQLGetData(m_stmt, 2, SQL_C_WCHAR, wide, sizeof wide, nullptr), SQL_SUCCESS) << State(m_stmt);
        EXPECT_EQ(Narrow(wide), text);
    }
};

class OutputConversions : public FetchedValues, public testing::WithParamInterface<const char*> {
protected:
    std::string ExtraSettings() const override { return std::string(";DriverStringConversions=") + GetParam(); }
};

// One column read row by row as a native type, then as text: each row's text is its own.
TEST_P(OutputConversions, TextAfterANativeReadIsTheRowsOwn)
{
    Select("select x from (values (1), (22), (333)) v(x) order by x");
    ASSERT_EQ(SQLFetch(m_stmt), SQL_SUCCESS);
    SQLINTEGER number = 0;
    ASSERT_EQ(SQLGetData(m_stmt, 1, SQL_C_SLONG, &number, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(number, 1);
    ASSERT_EQ(SQLFetch(m_stmt), SQL_SUCCESS);
    char text[16] = {};
    ASSERT_EQ(SQLGetData(m_stmt, 1, SQL_C_CHAR, text, sizeof text, nullptr), SQL_SUCCESS);
    EXPECT_STREQ(text, "22");
    ASSERT_EQ(SQLFetch(m_stmt), SQL_SUCCESS);
    SQLWCHAR wide[16] = {};
    ASSERT_EQ(SQLGetData(m_stmt, 1, SQL_C_WCHAR, wide, sizeof wide, nullptr), SQL_SUCCESS);
    EXPECT_EQ(Narrow(wide), "333");
    SQLFreeStmt(m_stmt, SQL_CLOSE);

    Select("select d from (values (date '2024-01-31'), (date '2025-06-30')) v(d) order by d");
    ASSERT_EQ(SQLFetch(m_stmt), SQL_SUCCESS);
    SQL_DATE_STRUCT date = {};
    ASSERT_EQ(SQLGetData(m_stmt, 1, SQL_C_TYPE_DATE, &date, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(date.day, 31);
    ASSERT_EQ(SQLFetch(m_stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLGetData(m_stmt, 1, SQL_C_CHAR, text, sizeof text, nullptr), SQL_SUCCESS);
    EXPECT_STREQ(text, "2025-06-30");
}

INSTANTIATE_TEST_SUITE_P(Settings, OutputConversions, testing::Values("BOTH", "INPUT", "OUTPUT", "NONE"));

TEST_F(FetchedValues, TimesKeepTheirFractionZoneAndEndOfDay)
{
    Exec("set time zone 'UTC'");
    const struct {
        const char* expression;
        const char* text;
    } cases[] = {
        {"time '12:34:56.789'", "12:34:56.789000"},
        {"time '24:00:00'", "24:00:00"},
        {"timetz '12:34:56.5+02'", "12:34:56.500000+02"},
        {"timetz '23:00:00-03:30'", "23:00:00-03:30"},
        {"timestamptz '2024-01-01 12:00:00.25+00'", "2024-01-01 12:00:00.250000+00"},
        {"timestamptz '0044-03-15 12:00:00+00 BC'", "0044-03-15 12:00:00+00 BC"},
        {"timestamp '2024-01-01 12:00:00.000001'", "2024-01-01 12:00:00.000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        Select(std::string("select ") + c.expression + ", " + c.expression);
        ASSERT_EQ(SQLFetch(m_stmt), SQL_SUCCESS);
        ExpectTextInBothWidths(c.text);
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    }
}

// A buffer too small for the value: 01004 and the value cut when only fraction digits are lost,
// 22003 and nothing when whole digits would be.
TEST_F(FetchedValues, TooSmallCharacterBuffersLoseOnlyFractionDigits)
{
    const struct {
        const char* expression;
        SQLLEN characters;
        const char* state;
        const char* text;
    } cases[] = {
        {"1234", 3, "22003", nullptr},
        {"1234", 5, "", "1234"},
        {"12.345::numeric", 5, "01004", "12.3"},
        {"12.345::numeric", 3, "01004", "12"},
        {"12.345::numeric", 2, "22003", nullptr},
        {"-12.5::float8", 4, "01004", "-12"},
        {"-12.5::float8", 3, "22003", nullptr},
        {"1e20::float8", 5, "22003", nullptr},
        {"date '2024-01-01'", 10, "22003", nullptr},
        {"time '12:34:56.789'", 9, "01004", "12:34:56"},
        {"time '12:34:56.789'", 8, "22003", nullptr},
        {"timestamp '2024-01-01 12:34:56.5'", 20, "01004", "2024-01-01 12:34:56"},
        {"timestamp '2024-01-01 12:34:56.5'", 19, "22003", nullptr},
        {"true", 1, "22003", nullptr},
    };
    for (const auto& c : cases) {
        for (const SQLSMALLINT cType : {SQL_C_CHAR, SQL_C_WCHAR}) {
            SCOPED_TRACE(std::string(c.expression) + (cType == SQL_C_CHAR ? " char " : " wchar ") +
                         std::to_string(c.characters));
            Select(std::string("select ") + c.expression);
            ASSERT_EQ(SQLFetch(m_stmt), SQL_SUCCESS);
            SQLWCHAR buffer[32];
            std::memset(buffer, 'x', sizeof buffer);
            const SQLLEN unit = cType == SQL_C_CHAR ? 1 : sizeof(SQLWCHAR);
            SQLLEN length = 0;
            const SQLRETURN rc = SQLGetData(m_stmt, 1, cType, buffer, c.characters * unit, &length);
            const std::string state = rc == SQL_SUCCESS ? "" : State(m_stmt);
            EXPECT_EQ(state.substr(0, 5), c.state);
            if (c.text == nullptr) {
                EXPECT_EQ(rc, SQL_ERROR);
            } else {
                const std::string text = cType == SQL_C_CHAR ? reinterpret_cast<char*>(buffer) : Narrow(buffer);
                EXPECT_EQ(text, c.text);
            }
            SQLFreeStmt(m_stmt, SQL_CLOSE);
        }
    }
}

// Buffers of one character and its terminator: a pair of UTF-16 units and the bytes of a UTF-8
// character are split across calls, as ODBC allows, and the pieces joined are the value.
TEST_F(FetchedValues, TinyPiecesSplitCharactersAndJoinToTheValue)
{
    const std::string query = "select 'a\xC3\xA9\xF0\x9F\x98\x80" "b'::text, decode('00ff5c41', 'hex')";
    const SQLWCHAR units[] = {0x61, 0xE9, 0xD83D, 0xDE00, 0x62};
    const std::string wide(reinterpret_cast<const char*>(units), sizeof units);
    EXPECT_EQ(ReadInPieces(query, 1, SQL_C_WCHAR, 2 * sizeof(SQLWCHAR), sizeof(SQLWCHAR)), wide);
    EXPECT_EQ(ReadInPieces(query, 1, SQL_C_CHAR, 2, 1), "a\xC3\xA9\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(ReadInPieces(query, 1, SQL_C_CHAR, 3, 1), "a\xC3\xA9\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(ReadInPieces(query, 2, SQL_C_BINARY, 1, 0), std::string("\x00\xFF\\A", 4));
    EXPECT_EQ(ReadInPieces(query, 2, SQL_C_CHAR, 2, 1), "00FF5C41");
}

TEST_F(FetchedValues, WholeDigitsLostFailOnlyTheirRowOfAnArray)
{
    constexpr SQLULEN ROWS = 3;
    char texts[ROWS][3];
    SQLLEN lengths[ROWS];
    SQLUSMALLINT statuses[ROWS] = {};
    SQLULEN fetched = 0;
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(ROWS), 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, statuses, 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    Select("select x from (values (1, 5), (2, 1234), (3, 7)) v(n, x) order by n");
    SQLBindCol(m_stmt, 1, SQL_C_CHAR, texts, sizeof texts[0], lengths);
    EXPECT_EQ(SQLFetch(m_stmt), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(State(m_stmt).substr(0, 5), "22003");
    ASSERT_EQ(fetched, ROWS);
    EXPECT_EQ(statuses[0], SQL_ROW_SUCCESS);
    EXPECT_EQ(statuses[1], SQL_ROW_ERROR);
    EXPECT_EQ(statuses[2], SQL_ROW_SUCCESS);
    EXPECT_STREQ(texts[0], "5");
    EXPECT_STREQ(texts[2], "7");
}


// Values the server has but a C structure has not: as character data they are the server's text; a
// date-time or exact numeric buffer fails as for a value that does not fit. Floating-point
// infinities and NaN are IEEE values.
TEST_F(FetchedValues, ValuesPastEveryStructureReadAsText)
{
    const struct {
        const char* expression;
        const char* text;
        SQLSMALLINT cType;
        const char* state;
    } cases[] = {
        {"timestamp 'infinity'", "infinity", SQL_C_TYPE_TIMESTAMP, "22007"},
        {"timestamptz '-infinity'", "-infinity", SQL_C_TYPE_TIMESTAMP, "22007"},
        {"date '-infinity'", "-infinity", SQL_C_TYPE_DATE, "22007"},
        {"date 'infinity'", "infinity", SQL_C_TYPE_TIMESTAMP, "22007"},
        {"numeric 'NaN'", "NaN", SQL_C_NUMERIC, "22003"},
        {"numeric '-Infinity'", "-Infinity", SQL_C_SLONG, "22003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        Select(std::string("select ") + c.expression + ", " + c.expression + ", " + c.expression);
        ASSERT_EQ(SQLFetch(m_stmt), SQL_SUCCESS) << State(m_stmt);
        ExpectTextInBothWidths(c.text);
        SQL_TIMESTAMP_STRUCT structure = {};
        EXPECT_EQ(SQLGetData(m_stmt, 3, c.cType, &structure, sizeof structure, nullptr), SQL_ERROR);
        EXPECT_EQ(State(m_stmt), c.state);
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    }

    Select("select float8 'NaN', float8 'Infinity', float8 '-Infinity'");
    ASSERT_EQ(SQLFetch(m_stmt), SQL_SUCCESS);
    double values[3] = {};
    for (SQLUSMALLINT column = 1; column <= 3; ++column) {
        EXPECT_EQ(SQLGetData(m_stmt, column, SQL_C_DOUBLE, &values[column - 1], 0, nullptr), SQL_SUCCESS);
    }
    EXPECT_TRUE(std::isnan(values[0]));
    EXPECT_EQ(values[1], HUGE_VAL);
    EXPECT_EQ(values[2], -HUGE_VAL);
}

// A day before the common era is the same day in every C type: the server's own text ("BC" after
// it; a signed year would name the year before in ISO 8601), and the structures' negative year,
// with 1 BC, 5 BC ... leap years. A structure sent back names the same day.
TEST_F(FetchedValues, DaysBeforeTheCommonEraAreTheSameDayInEveryType)
{
    const struct {
        const char* expression;
        const char* text;
        SQL_TIMESTAMP_STRUCT value;
    } cases[] = {
        {"date '2020-01-02 BC'", "2020-01-02 BC", {-2020, 1, 2, 0, 0, 0, 0}},
        {"date '2021-02-29 BC'", "2021-02-29 BC", {-2021, 2, 29, 0, 0, 0, 0}},
        {"date '0001-02-29 BC'", "0001-02-29 BC", {-1, 2, 29, 0, 0, 0, 0}},
        {"timestamp '0044-03-15 10:30:00 BC'", "0044-03-15 10:30:00 BC", {-44, 3, 15, 10, 30, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        Select(std::string("select ") + c.expression + ", " + c.expression + ", " + c.expression);
        ASSERT_EQ(SQLFetch(m_stmt), SQL_SUCCESS);
        ExpectTextInBothWidths(c.text);
        SQL_TIMESTAMP_STRUCT stamp = {};
        EXPECT_EQ(SQLGetData(m_stmt, 3, SQL_C_TYPE_TIMESTAMP, &stamp, sizeof stamp, nullptr), SQL_SUCCESS)
            << State(m_stmt);
        EXPECT_EQ(std::memcmp(&stamp, &c.value, sizeof stamp), 0) << stamp.year << "-" << stamp.month << "-" << stamp.day;
        SQLFreeStmt(m_stmt, SQL_CLOSE);

        // The structure back as a parameter, into a date or timestamp and into character data.
        const bool isDate = c.value.hour == 0;
        const SQLSMALLINT sqlType = isDate ? SQL_TYPE_DATE : SQL_TYPE_TIMESTAMP;
        SQL_DATE_STRUCT date = {c.value.year, c.value.month, c.value.day};
        SQLPOINTER bound = isDate ? static_cast<SQLPOINTER>(&date) : static_cast<SQLPOINTER>(&stamp);
        const SQLSMALLINT cType = isDate ? SQL_C_TYPE_DATE : SQL_C_TYPE_TIMESTAMP;
        ASSERT_EQ(SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, cType, sqlType, 29, 6, bound, 0, nullptr), SQL_SUCCESS);
        ASSERT_EQ(SQLBindParameter(m_stmt, 2, SQL_PARAM_INPUT, cType, SQL_VARCHAR, 40, 0, bound, 0, nullptr),
                  SQL_SUCCESS);
        Select(std::string("select cast(? as ") + (isDate ? "date" : "timestamp") + ")::text, cast(? as varchar(40))");
        EXPECT_EQ(Rows(), (std::vector<std::vector<Cell>>{{c.text, c.text}}));
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
    }
}

// A GUID travels as its canonical text: sent for a character parameter, read from character data
// into SQLGUID; other data is no GUID.
TEST_F(FetchedValues, GuidsTravelAsText)
{
    SQLGUID guid{0x6F9619FF, 0x8B86, 0xD011, {0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF}};
    ASSERT_EQ(SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_GUID, SQL_VARCHAR, 36, 0, &guid, 0, nullptr),
              SQL_SUCCESS)
        << State(m_stmt);
    Select("select cast(? as varchar(40))");
    EXPECT_EQ(Rows(), (std::vector<std::vector<Cell>>{{"6f9619ff-8b86-d011-b42d-00c04fc964ff"}}));
    SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);

    Select("select uuid '6F9619FF-8B86-D011-B42D-00C04FC964FF', 'nope', 1");
    SQLGUID read = {};
    SQLLEN length = 0;
    ASSERT_EQ(SQLBindCol(m_stmt, 1, SQL_C_GUID, &read, sizeof read, &length), SQL_SUCCESS) << State(m_stmt);
    ASSERT_EQ(SQLFetch(m_stmt), SQL_SUCCESS) << State(m_stmt);
    EXPECT_EQ(std::memcmp(&read, &guid, sizeof guid), 0);
    EXPECT_EQ(length, static_cast<SQLLEN>(sizeof guid));
    EXPECT_EQ(SQLGetData(m_stmt, 2, SQL_C_GUID, &read, sizeof read, nullptr), SQL_ERROR);
    EXPECT_EQ(State(m_stmt), "22018");
    EXPECT_EQ(SQLGetData(m_stmt, 3, SQL_C_GUID, &read, sizeof read, nullptr), SQL_ERROR);
    EXPECT_EQ(State(m_stmt), "07006");
}

}  // namespace
