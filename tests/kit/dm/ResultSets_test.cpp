// Executing and reading results through a real driver manager, with the mock driver's canned
// queries: rowsets bound column-wise and row-wise, SQLGetData in pieces, conversions with
// their SQLSTATEs, column descriptions and several results. Built with unixODBC and with
// iODBC (the odbc.ini files come from DriverManager_test.cpp's environment).

#include "MockSession.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

#if KIT_DM_IODBC
// Bytes in one wide character of the driver manager, used to size buffers and to turn character
// counts into byte lengths.
constexpr std::size_t WIDE_UNIT = 4;
#else
constexpr std::size_t WIDE_UNIT = 2;
#endif

std::string StateOf(SQLHSTMT stmt)
{
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[512] = {};
    SQLSMALLINT length = 0;
    // The return code is not examined: without a record the zeroed buffer stays empty and the
    // caller gets an empty string.
    SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, text, sizeof(text), &length);
    return reinterpret_cast<char*>(state);
}

std::string LongText(std::size_t length)
{
    // The alphabet repeats every 26 characters, so a piece that is lost, doubled or shifted by a
    // few characters changes the joined text.
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

class ResultSets : public MockSession {
protected:
    SQLRETURN Run(const std::string& query)
    {
        // SQLExecDirect wants a modifiable pointer, so the constant query is copied first.
        std::string text = query;
        return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    }

    void SetAttr(SQLINTEGER attribute, SQLULEN value)
    {
        // The number itself travels in the pointer argument; SetPointer below is for attributes
        // whose value is an address.
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(stmt, attribute, reinterpret_cast<SQLPOINTER>(value), 0));
    }

    void SetPointer(SQLINTEGER attribute, void* pointer)
    {
        // The address is kept and written to by later fetches, so the variable behind it must
        // outlive them.
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(stmt, attribute, pointer, 0));
    }
};

// What "SELECT NUMBERS" gives in row `id`: the name, empty for NULL.
std::string NameOf(SQLINTEGER id)
{
    // Ids 10, 20 and so on have no name. An empty string can stand for NULL because the other
    // names start with "row ".
    return id % 10 == 0 ? "" : "row " + std::to_string(id);
}

TEST_F(ResultSets, ColumnWiseRowsetsEndWithAPartialBlock)
{
    constexpr SQLULEN ARRAY = 10;
    SQLINTEGER ids[ARRAY];
    SQLLEN idLengths[ARRAY];
    char names[ARRAY][21];
    SQLLEN nameLengths[ARRAY];
    // Starts at a value no block can have, so each expected count has to come from the fetch.
    SQLULEN fetched = 99;
    SQLUSMALLINT statuses[ARRAY];
    SetAttr(SQL_ATTR_ROW_ARRAY_SIZE, ARRAY);
    SetPointer(SQL_ATTR_ROWS_FETCHED_PTR, &fetched);
    SetPointer(SQL_ATTR_ROW_STATUS_PTR, statuses);
    ASSERT_EQ(SQL_SUCCESS, Run("SELECT NUMBERS 25")) << StateOf(stmt);
    // Binding after the execution is early enough, as the addresses are used from the first fetch
    // on.
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(stmt, 1, SQL_C_SLONG, ids, 0, idLengths));
    // The buffer length is also the step between rows: the name of row n goes to names + n, 21
    // bytes each.
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(stmt, 2, SQL_C_CHAR, names, sizeof(names[0]), nameLengths));

    SQLINTEGER next = 1;
    // Twenty-five rows in blocks of ten leave five for the last one, which is still a plain
    // success.
    for (SQLULEN expected : {10, 10, 5}) {
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt)) << StateOf(stmt);
        ASSERT_EQ(expected, fetched);
        for (SQLULEN row = 0; row < ARRAY; ++row) {
            // The last block has statuses for ten rows although five arrived; the rest must be
            // marked as absent so that old buffer content is not taken for data.
            if (row >= expected) {
                EXPECT_EQ(SQL_ROW_NOROW, statuses[row]) << "row " << row;
                continue;
            }
            // Runs on across the blocks, so a row repeated or left out between two fetches would
            // be noticed.
            const SQLINTEGER id = next++;
            EXPECT_EQ(SQL_ROW_SUCCESS, statuses[row]);
            EXPECT_EQ(id, ids[row]);
            const std::string name = NameOf(id);
            if (name.empty()) {
                // For a NULL just the indicator is checked, because the name buffer holds nothing
                // meaningful then.
                EXPECT_EQ(SQL_NULL_DATA, nameLengths[row]) << "id " << id;
            } else {
                EXPECT_EQ(name, names[row]);
                EXPECT_EQ(static_cast<SQLLEN>(name.size()), nameLengths[row]);
            }
        }
    }
    EXPECT_EQ(SQL_NO_DATA, SQLFetch(stmt));
    // The counter is reset at the end of the data instead of keeping the 5 of the last block.
    EXPECT_EQ(0u, fetched);
}

TEST_F(ResultSets, RowWiseRowsetsHonourTheBindOffset)
{
    // All buffers of one row together; sizeof(Row), padding included, is the step between rows.
    struct Row {
        SQLINTEGER id;
        SQLLEN idLength;
        char name[8];  // room for "row 1" to "row 9"; longer names are cut
        SQLLEN nameLength;
        double amount;
        SQLLEN amountLength;
    };
    constexpr SQLULEN ARRAY = 7;
    // Two blocks' worth of rows, zeroed, so that anything written to the first half can be
    // detected at the end.
    Row rows[2 * ARRAY] = {};
    // In bytes: seven times the row size, which moves row 1 of a block from rows[0] to rows[7].
    SQLLEN offset = ARRAY * sizeof(Row);  // the rows land in the second half
    SQLULEN fetched = 0;
    SQLUSMALLINT statuses[ARRAY];
    SetAttr(SQL_ATTR_ROW_ARRAY_SIZE, ARRAY);
    // A bind type other than zero selects row-wise binding, and the value is the step in bytes.
    SetAttr(SQL_ATTR_ROW_BIND_TYPE, sizeof(Row));
    SetPointer(SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset);
    SetPointer(SQL_ATTR_ROWS_FETCHED_PTR, &fetched);
    SetPointer(SQL_ATTR_ROW_STATUS_PTR, statuses);
    ASSERT_EQ(SQL_SUCCESS, Run("SELECT NUMBERS 20"));
    // The bound addresses are those of the first row without the offset; the fetch adds the offset
    // to values and lengths.
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(stmt, 1, SQL_C_SLONG, &rows[0].id, 0, &rows[0].idLength));
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(stmt, 2, SQL_C_CHAR, rows[0].name, sizeof(rows[0].name), &rows[0].nameLength));
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(stmt, 3, SQL_C_DOUBLE, &rows[0].amount, 0, &rows[0].amountLength));

    SQLINTEGER next = 1;
    for (SQLULEN expected : {7, 7, 6}) {
        // rows 8, 9, 11 ... have names longer than the buffer: a warning for their row
        const SQLRETURN rc = SQLFetch(stmt);
        ASSERT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) << StateOf(stmt);
        ASSERT_EQ(expected, fetched);
        for (SQLULEN i = 0; i < expected; ++i) {
            // The offset put row i of the block here, and each block overwrites the one before it.
            const Row& row = rows[ARRAY + i];
            const SQLINTEGER id = next++;
            EXPECT_EQ(id, row.id);
            EXPECT_DOUBLE_EQ(id * 1.5, row.amount);
            const std::string name = NameOf(id);
            if (name.empty()) {
                EXPECT_EQ(SQL_NULL_DATA, row.nameLength);
                EXPECT_EQ(SQL_ROW_SUCCESS, statuses[i]);
            } else {
                EXPECT_EQ(name.substr(0, 7), row.name);
                EXPECT_EQ(static_cast<SQLLEN>(name.size()), row.nameLength);
                EXPECT_EQ(name.size() > 7 ? SQL_ROW_SUCCESS_WITH_INFO : SQL_ROW_SUCCESS, statuses[i]) << "id " << id;
            }
        }
        // The third block brings 6 of 7 rows, so the status after the last one must say that no
        // row is there.
        if (expected < ARRAY) {
            EXPECT_EQ(SQL_ROW_NOROW, statuses[expected]);
        }
    }
    EXPECT_EQ(0, rows[0].id);  // nothing landed without the offset
    EXPECT_EQ(SQL_NO_DATA, SQLFetch(stmt));
}

// Row 10's name is NULL; the value object the cursor reuses must not keep that for row 11.
TEST_F(ResultSets, GetDataAfterANullReadsTheNextRowsValue)
{
    // Eleven rows are the fewest that include the one following a NULL name.
    ASSERT_EQ(SQL_SUCCESS, Run("SELECT NUMBERS 11"));
    for (SQLINTEGER id = 1; id <= 11; ++id) {
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt));
        char name[21] = {};
        SQLLEN length = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 2, SQL_C_CHAR, name, sizeof name, &length));
        const std::string expected = NameOf(id);
        // Id 10 must give SQL_NULL_DATA, and id 11 the 6 characters of "row 11".
        EXPECT_EQ(expected.empty() ? SQL_NULL_DATA : static_cast<SQLLEN>(expected.size()), length) << "id " << id;
        if (!expected.empty()) {
            EXPECT_EQ(expected, name);
        }
    }
}

TEST_F(ResultSets, GetDataDeliversALongTextInPiecesWithExactLengths)
{
    constexpr std::size_t TOTAL = 1000;
    const std::string text = LongText(TOTAL);
    // The three C types differ in bytes per character and in whether the end of the buffer is kept
    // for a terminator.
    struct Case {
        SQLSMALLINT cType;
        std::size_t bufferBytes;
        std::size_t unit;        // bytes per character in the buffer
        std::size_t terminator;  // characters of room the terminator takes
    } cases[] = {
        {SQL_C_CHAR, 100, 1, 1},
        {SQL_C_WCHAR, 64 * WIDE_UNIT, WIDE_UNIT, 1},
        {SQL_C_BINARY, 300, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cType);
        ASSERT_EQ(SQL_SUCCESS, Run("SELECT LONG 1000"));
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt));
        // Characters delivered per call: 100 - 1 = 99 for text, 64 - 1 = 63 for wide text and 300
        // for binary, which has no terminator.
        const std::size_t perPiece = c.bufferBytes / c.unit - c.terminator;
        std::string got;
        std::vector<char> buffer(c.bufferBytes);
        // Counts the characters already delivered. For text the 1000 characters take ten full
        // pieces of 99 and a last one of 10.
        for (std::size_t done = 0;; done += perPiece) {
            SQLLEN length = 0;
            const SQLRETURN rc = SQLGetData(stmt, 1, c.cType, buffer.data(), static_cast<SQLLEN>(buffer.size()), &length);
            const std::size_t remaining = TOTAL - done;
            // The length is what remained before this call, in bytes and without the terminator.
            // As text it goes 1000, 901, 802 and so on down to 10.
            ASSERT_EQ(static_cast<SQLLEN>(remaining * c.unit), length) << "after " << done;
            const std::size_t chars = std::min(remaining, perPiece);
            // Takes the first byte of each unit, which is the whole letter: the text is ASCII, and
            // the low byte comes first on a little-endian machine.
            for (std::size_t i = 0; i < chars; ++i)
                got += buffer[i * c.unit];
            // A piece that fits ends the value with plain success; until then every call warns
            // about truncation.
            if (remaining <= perPiece) {
                ASSERT_EQ(SQL_SUCCESS, rc);
                if (c.terminator > 0) {
                    EXPECT_EQ(0, buffer[chars * c.unit]);
                }
                break;
            }
            ASSERT_EQ(SQL_SUCCESS_WITH_INFO, rc);
            EXPECT_EQ("01004", StateOf(stmt));
        }
        EXPECT_EQ(text, got);
        SQLLEN length = 0;
        // Once the value has been delivered whole, another call for the same column says that
        // nothing is left.
        EXPECT_EQ(SQL_NO_DATA, SQLGetData(stmt, 1, c.cType, buffer.data(), static_cast<SQLLEN>(buffer.size()), &length));
        // The next case executes on the same statement, which needs the cursor closed.
        ASSERT_EQ(SQL_SUCCESS, SQLCloseCursor(stmt));
    }
}

// The whole value of a column of the current row in one call, as the C type gives it (no terminator).
std::string ReadWhole(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, std::size_t unit)
{
    // The buffer must be large enough for the whole value, since anything but plain success is
    // reported as a failure.
    std::vector<char> buffer(4096);
    SQLLEN length = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLGetData(stmt, column, cType, buffer.data(), static_cast<SQLLEN>(buffer.size()), &length));
    // The reported length leaves out the terminator. A negative one, as for NULL, gives an empty
    // string, and the division drops an incomplete unit at the end.
    return std::string(buffer.data(), static_cast<std::size_t>(length < 0 ? 0 : length) / unit * unit);
}

// Tiny buffers over characters of several UTF-8 bytes, a character outside the BMP and bytes in
// hexadecimal: every call delivers a full buffer (a character may be split across calls, as ODBC
// allows) and says what remains, and the pieces joined are the value.
TEST_F(ResultSets, EveryPieceOfAValueMakesProgressWhateverItsCharacters)
{
    // Column 1 is read as text and column 2 as binary or its hexadecimal form. The capacities are
    // so small that a character or a pair of digits has to be split between calls.
    struct Case {
        const char* name;
        SQLUSMALLINT column;
        SQLSMALLINT cType;
        std::size_t unit;      // bytes per code unit in the buffer
        std::size_t terminator;  // code units of room the terminator takes
        std::size_t units;     // capacity in code units
    } cases[] = {
        {"wide, one unit and the terminator", 1, SQL_C_WCHAR, WIDE_UNIT, 1, 2},
        {"wide, two units and the terminator", 1, SQL_C_WCHAR, WIDE_UNIT, 1, 3},
        {"narrow, one byte and the terminator", 1, SQL_C_CHAR, 1, 1, 2},
        {"narrow, two bytes and the terminator", 1, SQL_C_CHAR, 1, 1, 3},
        {"hexadecimal, one digit and the terminator", 2, SQL_C_CHAR, 1, 1, 2},
        {"hexadecimal, three digits and the terminator", 2, SQL_C_CHAR, 1, 1, 4},
        {"wide hexadecimal, one digit and the terminator", 2, SQL_C_WCHAR, WIDE_UNIT, 1, 2},
        {"binary, one byte", 2, SQL_C_BINARY, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SQL_SUCCESS, Run("SELECT MIXED"));
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt));
        // The reference value uses up the column, as a second read would say SQL_NO_DATA. That is
        // why the query is run afresh below for the reading in pieces.
        const std::string whole = ReadWhole(stmt, c.column, c.cType, c.unit);
        ASSERT_EQ(SQL_SUCCESS, SQLCloseCursor(stmt));
        ASSERT_EQ(SQL_SUCCESS, Run("SELECT MIXED"));
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt));
        // Bytes of data a full piece carries: with two wide units, one of them for the terminator,
        // that is a single unit of WIDE_UNIT bytes.
        const std::size_t perPiece = (c.units - c.terminator) * c.unit;
        std::vector<char> buffer(c.units * c.unit);
        std::string joined;
        // Set to the warning so that the loop is entered; afterwards it holds the result of the
        // latest call.
        SQLRETURN rc = SQL_SUCCESS_WITH_INFO;
        for (std::size_t calls = 0; rc == SQL_SUCCESS_WITH_INFO; ++calls) {
            // Each call has to bring at least one byte, so more calls than the value has bytes
            // means no progress. Without this limit a cursor that delivers nothing would loop
            // forever.
            ASSERT_LE(calls, whole.size()) << "no end in sight";
            SQLLEN length = 0;
            rc = SQLGetData(stmt, c.column, c.cType, buffer.data(), static_cast<SQLLEN>(buffer.size()), &length);
            ASSERT_TRUE(SQL_SUCCEEDED(rc));
            // Equal lengths here mean that the piece before was delivered in full, since joined
            // grows by what the buffer should have held.
            ASSERT_EQ(static_cast<SQLLEN>(whole.size() - joined.size()), length) << "after " << joined.size();
            // The last piece may be shorter than the buffer, and the terminator is left out in
            // either case.
            joined.append(buffer.data(), std::min<std::size_t>(perPiece, static_cast<std::size_t>(length)));
        }
        EXPECT_EQ(whole, joined);
        // A null length pointer is accepted here, as no value is delivered.
        EXPECT_EQ(SQL_NO_DATA,
                  SQLGetData(stmt, c.column, c.cType, buffer.data(), static_cast<SQLLEN>(buffer.size()), nullptr));
        ASSERT_EQ(SQL_SUCCESS, SQLCloseCursor(stmt));
    }
}

TEST_F(ResultSets, ConversionsReportTheirStates)
{
    // One conversion per case: the column and C type to ask for, and the return code, state and
    // value expected.
    struct Case {
        const char* name;
        SQLUSMALLINT column;
        SQLSMALLINT cType;
        SQLRETURN rc;
        const char* state;
        std::string value;  // the buffer as text, checked when a value was delivered
    } cases[] = {
        {"text cut to the buffer", 1, SQL_C_CHAR, SQL_SUCCESS_WITH_INFO, "01004", "hello"},
        {"number beyond a 32-bit integer", 2, SQL_C_SLONG, SQL_ERROR, "22003", ""},
        {"text that is no number", 3, SQL_C_SLONG, SQL_ERROR, "22018", ""},
        {"date that does not exist", 4, SQL_C_TYPE_DATE, SQL_ERROR, "22007", ""},
        {"value the driver cannot deliver", 5, SQL_C_CHAR, SQL_ERROR, "22008", ""},
        {"fraction dropped", 6, SQL_C_SLONG, SQL_SUCCESS_WITH_INFO, "01S07", "12"},
        {"time of day dropped", 7, SQL_C_TYPE_DATE, SQL_SUCCESS_WITH_INFO, "01S07", "2026-12-17"},
        {"digits beyond the scale dropped", 8, SQL_C_NUMERIC, SQL_SUCCESS_WITH_INFO, "01S07", "123"},
        {"digits that fit", 8, SQL_C_CHAR, SQL_SUCCESS, "", "123.456"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SQL_SUCCESS, Run("SELECT CONVERSIONS")) << c.name;
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt)) << c.name;
        // One piece of memory for all the C types asked for; which member is read afterwards
        // depends on the type of the case.
        union {
            char text[6];
            SQLINTEGER number;
            SQL_DATE_STRUCT date;
            SQL_NUMERIC_STRUCT numeric;
            char wide[16];
        } buffer = {};
        SQLLEN length = 0;
        // Six bytes cut the text of column 1 to "hello" and its terminator. Column 8 gets 16, so
        // that "123.456" with its terminator fits.
        const SQLLEN capacity = c.column == 8 ? 16 : 6;
        EXPECT_EQ(c.rc, SQLGetData(stmt, c.column, c.cType, &buffer, capacity, &length)) << c.name;
        // After plain success the state is not asked for, and the empty string stands in for it.
        EXPECT_EQ(c.state, c.rc == SQL_SUCCESS ? "" : StateOf(stmt)) << c.name;
        std::string value;
        // Reads the member that belongs to the C type and writes it as text, so a single expected
        // string serves all cases.
        if (c.cType == SQL_C_CHAR)
            value = buffer.wide;
        else if (c.cType == SQL_C_SLONG)
            value = std::to_string(buffer.number);
        else if (c.cType == SQL_C_TYPE_DATE)
            value = std::to_string(buffer.date.year) + "-" + std::to_string(buffer.date.month) + "-" +
                    std::to_string(buffer.date.day);
        else if (c.cType == SQL_C_NUMERIC)
            value = std::to_string(buffer.numeric.val[0]);
        // After an error the buffer holds no value that could be compared.
        if (c.rc != SQL_ERROR) {
            EXPECT_EQ(c.value, value) << c.name;
        }
        ASSERT_EQ(SQL_SUCCESS, SQLCloseCursor(stmt));
    }
}

TEST_F(ResultSets, GuidsAreReadOnlyFromText)
{
    // the name "row 1" is text but no GUID's; the id is no text at all
    SQLGUID guid{};
    SQLLEN length = 0;
    ASSERT_EQ(SQL_SUCCESS, Run("SELECT NUMBERS 1"));
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt));
    // Two kinds of refusal: an integer column has no conversion to a GUID at all, whereas text has
    // one that fails on this content. The first error leaves the row current, so the second column
    // can still be read.
    EXPECT_EQ(SQL_ERROR, SQLGetData(stmt, 1, SQL_C_GUID, &guid, sizeof guid, &length));
    EXPECT_EQ("07006", StateOf(stmt));
    EXPECT_EQ(SQL_ERROR, SQLGetData(stmt, 2, SQL_C_GUID, &guid, sizeof guid, &length));
    EXPECT_EQ("22018", StateOf(stmt));
    ASSERT_EQ(SQL_SUCCESS, SQLCloseCursor(stmt));

    ASSERT_EQ(SQL_SUCCESS, Run("SELECT NUMBERS 1"));
    // The same failure with a bound column shows up in the fetch, as that is when the conversion
    // takes place.
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(stmt, 2, SQL_C_GUID, &guid, sizeof guid, &length));
    EXPECT_EQ(SQL_ERROR, SQLFetch(stmt));
    EXPECT_EQ("22018", StateOf(stmt));
}

TEST_F(ResultSets, ABoundCellThatDoesNotConvertFailsItsRow)
{
    SQLINTEGER number = 0;
    SQLLEN length = 0;
    SQLUSMALLINT status = 0;
    // The row array size is left at its default of one, so a single status is enough.
    SetPointer(SQL_ATTR_ROW_STATUS_PTR, &status);
    ASSERT_EQ(SQL_SUCCESS, Run("SELECT CONVERSIONS"));
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(stmt, 3, SQL_C_SLONG, &number, 0, &length));
    // The block consists of this one row, so its failure makes the whole fetch an error.
    EXPECT_EQ(SQL_ERROR, SQLFetch(stmt));
    EXPECT_EQ("22018", StateOf(stmt));
    EXPECT_EQ(SQL_ROW_ERROR, status);
    SQLLEN rowNumber = 0;
    SQLINTEGER column = 0;
    // The record must lead to the cell: the row is counted within the block from 1, and the column
    // is the one bound above.
    ASSERT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_ROW_NUMBER, &rowNumber, 0, nullptr));
    ASSERT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_COLUMN_NUMBER, &column, 0, nullptr));
    EXPECT_EQ(1, rowNumber);
    EXPECT_EQ(3, column);
}

TEST_F(ResultSets, ColumnsAreDescribedBeforeAndAfterExecution)
{
    std::string query = "SELECT TYPES";
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS));
    SQLSMALLINT count = 0;
    // Asked after preparing and before executing, so the driver has to know the columns without
    // running the statement.
    ASSERT_EQ(SQL_SUCCESS, SQLNumResultCols(stmt, &count));
    EXPECT_EQ(16, count);
    // The display size can exceed the column size: 16 bytes are 32 hexadecimal digits, an
    // integer's 10 digits get a sign, and a NUMERIC of 10 gets a sign and a point, 12 in all.
    struct Case {
        SQLUSMALLINT column;
        const char* name;
        SQLSMALLINT type;
        SQLULEN size;
        SQLSMALLINT digits;
        const char* typeName;
        SQLLEN displaySize;
    } cases[] = {
        {2, "c_varchar", SQL_VARCHAR, 50, 0, "VARCHAR", 50},
        {5, "c_varbinary", SQL_VARBINARY, 16, 0, "VARBINARY", 32},
        {9, "c_integer", SQL_INTEGER, 10, 0, "INTEGER", 11},
        {11, "c_numeric", SQL_NUMERIC, 10, 3, "NUMERIC", 12},
        {13, "c_double", SQL_DOUBLE, 15, 0, "DOUBLE PRECISION", 24},
        {16, "c_timestamp", SQL_TYPE_TIMESTAMP, 26, 6, "TIMESTAMP", 26},
    };
    // The first pass looks at the prepared statement and the second at the executed one; both must
    // give the same answers.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SQLCHAR name[32] = {};
            // Digits and nullable start at -1, because 0 is a legitimate answer for both.
            SQLSMALLINT nameLength = 0, type = 0, digits = -1, nullable = -1;
            SQLULEN size = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLDescribeCol(stmt, c.column, name, sizeof(name), &nameLength, &type, &size,
                                                  &digits, &nullable));
            EXPECT_STREQ(c.name, reinterpret_cast<char*>(name));
            EXPECT_EQ(c.type, type) << c.name;
            EXPECT_EQ(c.size, size) << c.name;
            EXPECT_EQ(c.digits, digits) << c.name;
            EXPECT_EQ(SQL_NULLABLE, nullable) << c.name;
            SQLCHAR typeName[32] = {};
            SQLSMALLINT typeNameLength = 0;
            // A text attribute comes through the character buffer and a numeric one, as below,
            // through the last argument; the other argument may be null.
            ASSERT_EQ(SQL_SUCCESS, SQLColAttribute(stmt, c.column, SQL_DESC_TYPE_NAME, typeName, sizeof(typeName),
                                                   &typeNameLength, nullptr));
            EXPECT_STREQ(c.typeName, reinterpret_cast<char*>(typeName));
            SQLLEN displaySize = 0;
            ASSERT_EQ(SQL_SUCCESS,
                      SQLColAttribute(stmt, c.column, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &displaySize));
            EXPECT_EQ(c.displaySize, displaySize) << c.name;
        }
        // Executes once, between the passes. The cursor stays open for the checks after the loop.
        if (pass == 0) {
            ASSERT_EQ(SQL_SUCCESS, SQLExecute(stmt));
        }
    }
    SQLCHAR tableName[16] = {};
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLColAttribute(stmt, 1, SQL_DESC_TABLE_NAME, tableName, sizeof(tableName), &length, nullptr));
    EXPECT_STREQ("canned", reinterpret_cast<char*>(tableName));
    SQLSMALLINT type = 0;
    // There are 16 columns, so 17 is the first number out of range.
    EXPECT_EQ(SQL_ERROR, SQLDescribeCol(stmt, 17, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr));
    EXPECT_EQ("07009", StateOf(stmt));
}

TEST_F(ResultSets, MoreResultsWalksRowCountsAndRows)
{
    ASSERT_EQ(SQL_SUCCESS, Run("BATCH"));
    SQLLEN rows = 0;
    SQLSMALLINT columns = -1;
    // The first of three results is a row count. It has no columns, which is how an application
    // tells it from a result with rows.
    ASSERT_EQ(SQL_SUCCESS, SQLRowCount(stmt, &rows));
    EXPECT_EQ(2, rows);
    ASSERT_EQ(SQL_SUCCESS, SQLNumResultCols(stmt, &columns));
    EXPECT_EQ(0, columns);

    ASSERT_EQ(SQL_SUCCESS, SQLMoreResults(stmt));
    ASSERT_EQ(SQL_SUCCESS, SQLNumResultCols(stmt, &columns));
    EXPECT_EQ(3, columns);
    SQLINTEGER id = 0;
    // Bound after moving on, since the first result had no columns to bind.
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, nullptr));
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt));
    EXPECT_EQ(1, id);

    // the rest of the rows go with the move
    ASSERT_EQ(SQL_SUCCESS, SQLMoreResults(stmt));
    ASSERT_EQ(SQL_SUCCESS, SQLRowCount(stmt, &rows));
    EXPECT_EQ(4, rows);
    // After the third result, the count of 4, nothing is left.
    EXPECT_EQ(SQL_NO_DATA, SQLMoreResults(stmt));
}

TEST_F(ResultSets, PreparedStatementRunsAgainFromTheFirstRow)
{
    std::string query = "SELECT NUMBERS 3";
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS));
    // The second run has to begin at row 1 again, not where the first one stopped.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(stmt));
        SQLINTEGER id = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt));
        ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 1, SQL_C_SLONG, &id, 0, nullptr));
        EXPECT_EQ(1, id);
        // Closes the cursor with two rows unread and keeps the statement prepared. Executing again
        // with the cursor open would be refused.
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(stmt, SQL_CLOSE));
    }
}

TEST_F(ResultSets, ForwardOnlyCursorRefusesOtherOrientationsAndReadsNoRowBeforeFetch)
{
    ASSERT_EQ(SQL_SUCCESS, Run("SELECT NUMBERS 3"));
    SQLINTEGER id = 0;
    // The cursor stands before the first row until something is fetched, so there is no value to
    // give.
    EXPECT_EQ(SQL_ERROR, SQLGetData(stmt, 1, SQL_C_SLONG, &id, 0, nullptr));
    EXPECT_EQ("24000", StateOf(stmt));
    // The refused request must not move the cursor: the SQL_FETCH_NEXT after it still gets row 1.
    EXPECT_EQ(SQL_ERROR, SQLFetchScroll(stmt, SQL_FETCH_ABSOLUTE, 2));
    EXPECT_EQ("HY106", StateOf(stmt));
    ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 1, SQL_C_SLONG, &id, 0, nullptr));
    EXPECT_EQ(1, id);
    // a fixed-size value comes once
    EXPECT_EQ(SQL_NO_DATA, SQLGetData(stmt, 1, SQL_C_SLONG, &id, 0, nullptr));

    // The cursor is still open on row 1 and has to be closed before another statement runs on the
    // handle.
    ASSERT_EQ(SQL_SUCCESS, SQLCloseCursor(stmt));
    EXPECT_EQ(SQL_ERROR, Run("FAIL"));
    EXPECT_EQ("42S02", StateOf(stmt));
}

TEST_F(ResultSets, IntervalsComeAsStructuresAndAsText)
{
    ASSERT_EQ(SQL_SUCCESS, Run("SELECT INTERVALS"));
    SQLSMALLINT type = 0, digits = 0;
    SQLULEN size = 0;
    // The caller may leave out what it does not need, here the name and the nullability.
    ASSERT_EQ(SQL_SUCCESS, SQLDescribeCol(stmt, 1, nullptr, 0, nullptr, &type, &size, &digits, nullptr));
    EXPECT_EQ(SQL_INTERVAL_DAY_TO_SECOND, type);
    EXPECT_EQ(18u, size);  // "DD HH:MM:SS.ffffff"
    EXPECT_EQ(6, digits);
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt));
    SQL_INTERVAL_STRUCT interval = {};
    // Day and time parts come as separate fields, with interval_type telling which member of the
    // union is valid.
    ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 1, SQL_C_INTERVAL_DAY_TO_SECOND, &interval, sizeof(interval), nullptr));
    EXPECT_EQ(SQL_IS_DAY_TO_SECOND, interval.interval_type);
    EXPECT_EQ(3u, interval.intval.day_second.day);
    EXPECT_EQ(6u, interval.intval.day_second.second);
    // The fraction counts in the column's six digits, so 500000 is half a second.
    EXPECT_EQ(500000u, interval.intval.day_second.fraction);
    char text[16] = {};
    SQLLEN length = 0;
    // The second column is read as text, with years and two-digit months: two years and three
    // months make "2-03", 4 characters without the terminator.
    ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 2, SQL_C_CHAR, text, sizeof(text), &length));
    EXPECT_STREQ("2-03", text);
    EXPECT_EQ(4, length);
}

} // namespace
