// Parameters through a real driver manager. The mock driver's executor records what arrived:
// "SELECT ?, ..." answers one row per executed set, each value as "<SQL type>:<text>";
// "INSERT ..." counts the sets that went through; "FAIL SET n" fails set n in the driver.
// Built with unixODBC and with iODBC (the odbc.ini files come from DriverManager_test.cpp's
// environment).

#include "MockSession.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rowset = std::vector<std::vector<std::string>>;

#if KIT_DM_IODBC
using DmChar = char32_t;  // iODBC's SQLWCHAR is UCS-4
// Pastes the prefix onto the token, so the argument must be a string literal; a variable's name
// would become another identifier.
#define DM_WIDE(text) U##text
#else
using DmChar = char16_t;  // unixODBC's is UTF-16
#define DM_WIDE(text) u##text
#endif

// One diagnostic record with the parameter set it belongs to; row stays 0 if the driver manager
// gives no number.
struct Record {
    std::string state;
    SQLLEN row = 0;
};

// Adds short forms of the statement calls to the connected session. A test prepares or binds,
// executes, then looks at Records for the diagnostics and at Rows for what the driver received.
class Parameters : public MockSession {
protected:
    // The text is taken by value because the call wants a modifiable pointer; the copy lives until
    // the call returns.
    SQLRETURN Prepare(std::string text) { return SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS); }

    SQLRETURN ExecDirect(std::string text)
    {
        return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    }

    void SetAttr(SQLINTEGER attribute, SQLPOINTER value)
    {
        // A failing assertion leaves this helper but not the calling test, which goes on with the
        // attribute unset.
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(stmt, attribute, value, 0));
    }

    std::vector<Record> Records()
    {
        std::vector<Record> records;
        // Record numbers start at 1, and the first number without a record ends the list.
        for (SQLSMALLINT i = 1;; ++i) {
            SQLCHAR state[6] = {};
            SQLINTEGER native = 0;
            SQLCHAR message[256] = {};  // iODBC hands back the state only along with a message buffer
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(
                    SQLGetDiagRec(SQL_HANDLE_STMT, stmt, i, state, &native, message, sizeof(message), &length)))
                return records;
            Record record{reinterpret_cast<char*>(state)};
            // The row number is not part of SQLGetDiagRec's answer and has to be asked for as a
            // field of the same record.
            SQLGetDiagField(SQL_HANDLE_STMT, stmt, i, SQL_DIAG_ROW_NUMBER, &record.row, 0, nullptr);
            records.push_back(record);
        }
    }

    // Reading records does not clear them, so asking twice gives the same list. An empty string
    // means there is no record.
    std::string State() { return Records().empty() ? "" : Records()[0].state; }

    // Each record as "<SQLSTATE>@<row number>".
    std::vector<std::string> StatesAtRows()
    {
        std::vector<std::string> states;
        for (const Record& record : Records())
            states.push_back(record.state + "@" + std::to_string(record.row));
        return states;
    }

    // The rows of the current result set, each cell as text.
    Rowset Rows()
    {
        // Reads the cursor to its end and closes it, so a second call for the same execution finds
        // nothing to read.
        Rowset rows;
        SQLSMALLINT columns = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(stmt, &columns));
        // Anything but plain success ends the loop, a warning or an error included; the comparison
        // with the expected rows then shows what is absent.
        while (SQLFetch(stmt) == SQL_SUCCESS) {
            std::vector<std::string> row;
            for (SQLUSMALLINT column = 1; column <= columns; ++column) {
                char text[256] = {};
                SQLLEN length = 0;
                EXPECT_EQ(SQL_SUCCESS, SQLGetData(stmt, column, SQL_C_CHAR, text, sizeof(text), &length));
                // The length is not looked at: the mock writes a null parameter as text, such as
                // "4:NULL", so the cells themselves are not null.
                row.push_back(text);
            }
            rows.push_back(row);
        }
        // With the cursor closed the prepared statement can be executed again, which several tests
        // do right after reading.
        SQLCloseCursor(stmt);
        return rows;
    }
};

TEST_F(Parameters, ArrayWithAFailingSetReportsEverySet)
{
    // the third row does not convert, the driver fails its second set
    ASSERT_EQ(SQL_SUCCESS, Prepare("INSERT ?, ? FAIL SET 2"));
    // One status per parameter set. The driver manager or driver writes here during SQLExecute, so
    // this array and the counter must live until then.
    SQLUSMALLINT statuses[4] = {};
    SQLULEN processed = 0;
    SetAttr(SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(4));
    SetAttr(SQL_ATTR_PARAM_STATUS_PTR, statuses);
    SetAttr(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed);
    // The bind type is left at its default, so each parameter has an array of its own. Set 3 is
    // made of ids[2] and amounts[2], which is the "x" that does not become an integer.
    SQLINTEGER ids[4] = {1, 2, 3, 4};
    char amounts[4][8] = {"10", "20", "x", "40"};
    SQLLEN amountLengths[4] = {SQL_NTS, SQL_NTS, SQL_NTS, SQL_NTS};
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, ids, 0, nullptr));
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_INTEGER, 0, 0, amounts, 8, amountLengths));

    // iODBC asks the driver for the result's columns right after executing: that call clears the
    // warning's records, and its SQL_SUCCESS is what reaches the application
    EXPECT_EQ(KIT_DM_IODBC ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO, SQLExecute(stmt));
    // A failed set does not stop the ones after it: set 4 goes through although 2 and 3 failed.
    EXPECT_EQ((std::vector<SQLUSMALLINT>{SQL_PARAM_SUCCESS, SQL_PARAM_ERROR, SQL_PARAM_ERROR, SQL_PARAM_SUCCESS}),
              std::vector<SQLUSMALLINT>(statuses, statuses + 4));
    // Failed sets count as processed, so this is 4 while the row count below is 2.
    EXPECT_EQ(4u, processed);
    // The record of the conversion failure in set 3 is expected ahead of the driver's record for
    // set 2, so the order is not that of the sets.
    EXPECT_EQ(KIT_DM_IODBC ? std::vector<std::string>() : std::vector<std::string>({"22018@3", "01000@2"}),
              StatesAtRows());
    SQLLEN rows = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLRowCount(stmt, &rows));
    EXPECT_EQ(2, rows);
}

TEST_F(Parameters, ArrayWhoseSetsAllFailIsAnErrorWithARecordPerSet)
{
    ASSERT_EQ(SQL_SUCCESS, Prepare("INSERT ?"));
    SQLUSMALLINT statuses[3] = {};
    SetAttr(SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(3));
    SetAttr(SQL_ATTR_PARAM_STATUS_PTR, statuses);
    // None of the three is an integer: a letter, an exponent without digits and a lone sign.
    char amounts[3][4] = {"x", "1e", "-"};
    SQLLEN lengths[3] = {SQL_NTS, SQL_NTS, SQL_NTS};
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_INTEGER, 0, 0, amounts, 4, lengths));

    // no call follows a failed execution, so every driver manager keeps the records
    EXPECT_EQ(SQL_ERROR, SQLExecute(stmt));
    // With no set going through, the result is SQL_ERROR instead of the warning a partly
    // successful array gives.
    EXPECT_EQ((std::vector<SQLUSMALLINT>{SQL_PARAM_ERROR, SQL_PARAM_ERROR, SQL_PARAM_ERROR}),
              std::vector<SQLUSMALLINT>(statuses, statuses + 3));
    EXPECT_EQ((std::vector<std::string>{"22018@1", "22018@2", "22018@3"}), StatesAtRows());
}

// One parameter set in row-wise binding: the value and length of both parameters side by side. The
// step from one set to the next is sizeof(Item), padding included.
struct Item {
    SQLINTEGER id;
    SQLLEN idLength;
    char name[8];
    SQLLEN nameLength;
};

TEST_F(Parameters, RowWiseArrayWithOffsetAndAnIgnoredRow)
{
    ASSERT_EQ(SQL_SUCCESS, Prepare("SELECT ?, ?"));
    // Four items for three sets: the offset passes over the first, so the sets are items 1, 2 and
    // 3. The last gives its length as 5 instead of SQL_NTS.
    Item items[4] = {{0, 0, "skipped", SQL_NTS}, {1, 0, "one", SQL_NTS}, {2, 0, "two", SQL_NTS}, {3, 0, "three", 5}};
    // The offset is in bytes and is added to the value pointers and the length pointers alike.
    SQLLEN offset = sizeof(Item);
    // Indexed by set and not by item, so the ignored entry is the item "two".
    SQLUSMALLINT operations[3] = {SQL_PARAM_PROCEED, SQL_PARAM_IGNORE, SQL_PARAM_PROCEED};
    SQLUSMALLINT statuses[3] = {};
    SQLULEN processed = 0;
    SetAttr(SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(3));
    // A bind type other than zero selects row-wise binding, and its value is the distance in bytes
    // between two sets.
    SetAttr(SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(Item)));
    SetAttr(SQL_ATTR_PARAM_BIND_OFFSET_PTR, &offset);
    SetAttr(SQL_ATTR_PARAM_OPERATION_PTR, operations);
    SetAttr(SQL_ATTR_PARAM_STATUS_PTR, statuses);
    SetAttr(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed);
    // Bound to the first item even though its content is not sent; the offset is applied when the
    // statement executes.
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &items[0].id,
                                            0, &items[0].idLength));
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, items[0].name,
                                            sizeof(items[0].name), &items[0].nameLength));

    ASSERT_EQ(SQL_SUCCESS, SQLExecute(stmt));
    // The ignored set leaves no row at all, and "skipped" is absent, which shows that the offset
    // was honoured.
    EXPECT_EQ((Rowset{{"4:1", "12:one"}, {"4:3", "12:three"}}), Rows());
    EXPECT_EQ((std::vector<SQLUSMALLINT>{SQL_PARAM_SUCCESS, SQL_PARAM_UNUSED, SQL_PARAM_SUCCESS}),
              std::vector<SQLUSMALLINT>(statuses, statuses + 3));
    // The ignored set is not counted, in contrast to a failed one.
    EXPECT_EQ(2u, processed);
}

TEST_F(Parameters, ValuesOfSeveralTypesArriveAsBound)
{
    ASSERT_EQ(SQL_SUCCESS, Prepare("SELECT ?, ?, ?, ?, ?, ?, ?"));
    SQLINTEGER id = -42;
    char name[] = "anna";
    SQLLEN nameLength = SQL_NTS;
    double ratio = 2.5;
    SQL_DATE_STRUCT day{2024, 2, 3};
    // With this indicator parameter 5 is NULL, although its value pointer leads to the valid id.
    SQLLEN nullIndicator = SQL_NULL_DATA;
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr));
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, name, 0, &nameLength));
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &ratio, 0, nullptr));
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &day, 0, nullptr));
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(stmt, 5, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &nullIndicator));
    // wide text in the driver manager's unit, one character outside the BMP: terminated, and
    // with a length in bytes that leaves out the last word
    DmChar city[] = DM_WIDE("Z\u00FCrich\U0001F600 more");
    // Tells the driver to look for the terminator, so the whole text is sent.
    SQLLEN cityNts = SQL_NTS;
    // Drops the five units of " more" and converts to bytes. In UTF-16 that is (13 - 5) * 2 = 16,
    // in UCS-4 (12 - 5) * 4 = 28, because the last character of the name takes two units in the
    // former.
    SQLLEN cityBytes = (std::char_traits<DmChar>::length(city) - 5) * sizeof(DmChar);
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(stmt, 6, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 20, 0, city, 0, &cityNts));
    // The same buffer serves parameters 6 and 7; their length variables alone make the difference.
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(stmt, 7, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 20, 0, city, 0, &cityBytes));

    ASSERT_EQ(SQL_SUCCESS, SQLExecute(stmt));
    EXPECT_EQ((Rowset{{"4:-42", "12:anna", "8:2.5", "91:2024-02-03", "4:NULL", "-9:Z\xC3\xBCrich\xF0\x9F\x98\x80 more",
                       "-9:Z\xC3\xBCrich\xF0\x9F\x98\x80"}}),
              Rows());
    // the buffers are read again at each execution
    id = 7;
    // No new binding or preparation is needed: the bindings hold addresses, and the earlier Rows
    // closed the cursor.
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(stmt));
    EXPECT_EQ("4:7", Rows().at(0).at(0));
}

TEST_F(Parameters, GuidGoesAsItsText)
{
    // The first three fields are written as numbers and the last eight bytes in their order, two
    // before the final hyphen and six after it. The text has 36 characters, the column size bound
    // below.
    SQLGUID guid{0x6F9619FF, 0x8B86, 0xD011, {0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF}};
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_GUID, SQL_VARCHAR, 36, 0, &guid, 0, nullptr));
    // Parameters may be bound before the statement text is known; the binding belongs to the
    // statement handle.
    ASSERT_EQ(SQL_SUCCESS, ExecDirect("SELECT ?"));
    EXPECT_EQ((Rowset{{"12:6f9619ff-8b86-d011-b42d-00c04fc964ff"}}), Rows());
}

TEST_F(Parameters, TooFewBoundParametersIs07002)
{
    ASSERT_EQ(SQL_SUCCESS, Prepare("SELECT ?, ?"));
    SQLINTEGER id = 1;
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr));
    // The binding itself is accepted, and the absence of parameter 2 is noticed when executing.
    EXPECT_EQ(SQL_ERROR, SQLExecute(stmt));
    EXPECT_EQ("07002", State());
}

TEST_F(Parameters, NumericPrecisionReachesTheServersWidest)
{
    char text[] = "1.5";
    SQLLEN length = SQL_NTS;
    // The accepted precisions run from 1 to 1024, with 0 and 1025 just outside. A scale may equal
    // the precision, as 1024 and 1024 do, but not exceed it, as 11 does for 10.
    const struct {
        SQLULEN precision;
        SQLSMALLINT scale;
        SQLRETURN rc;
    } cases[] = {{1, 0, SQL_SUCCESS}, {39, 2, SQL_SUCCESS}, {60, 2, SQL_SUCCESS}, {39, 30, SQL_SUCCESS}, {1024, 1024, SQL_SUCCESS},
                 {0, 0, SQL_ERROR},   {1025, 0, SQL_ERROR}, {10, 11, SQL_ERROR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.precision);
        // Nothing is executed here: the precision and scale are judged as soon as the parameter is
        // bound.
        EXPECT_EQ(c.rc, SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_NUMERIC, c.precision, c.scale, text,
                                         0, &length));
        if (c.rc == SQL_ERROR) {
            EXPECT_EQ("HY104", State());
        }
    }
}

TEST_F(Parameters, InputConversionStates)
{
    // The time 04:05:06 is not midnight, so turning this into a date would lose something.
    SQL_TIMESTAMP_STRUCT stamp{2024, 2, 3, 4, 5, 6, 0};
    SQL_DATE_STRUCT date{2024, 2, 3};
    // Beyond a one-byte integer, whether signed or unsigned.
    SQLINTEGER big = 300;
    SQLGUID guid{};
    char notNumber[] = "4x2";
    char tooLong[] = "hello world";
    const struct {
        const char* what;
        SQLSMALLINT cType;
        SQLSMALLINT sqlType;
        SQLULEN columnSize;
        void* data;
        const char* state;
    } cases[] = {
        {"text longer than the column", SQL_C_CHAR, SQL_VARCHAR, 5, tooLong, "22001"},
        {"number out of range", SQL_C_SLONG, SQL_TINYINT, 0, &big, "22003"},
        {"time dropped from a date", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_DATE, 10, &stamp, "22008"},
        {"not a number", SQL_C_CHAR, SQL_INTEGER, 0, notNumber, "22018"},
        {"no such conversion", SQL_C_TYPE_DATE, SQL_INTEGER, 0, &date, "07006"},
        {"a GUID only goes as text", SQL_C_GUID, SQL_INTEGER, 0, &guid, "07006"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop because the binding keeps its address; bind and execute happen
        // in the same turn, so it is still alive. The fixed-size C types do not take their size
        // from it.
        SQLLEN length = c.cType == SQL_C_CHAR ? SQL_NTS : 0;
        // Binding succeeds even for a pair of types that has no conversion; the state comes with
        // the execution.
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, c.cType, c.sqlType, c.columnSize, 0, c.data,
                                                0, &length));
        EXPECT_EQ(SQL_ERROR, ExecDirect("SELECT ?"));
        EXPECT_EQ(c.state, State());
    }
    char fits[] = "hello";
    SQLLEN length = SQL_NTS;
    // Five characters in a column of five mark the accepted side of the limit that the first case
    // crosses. Binding parameter 1 anew also replaces the address left by the loop.
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 5, 0, fits, 0, &length));
    ASSERT_EQ(SQL_SUCCESS, ExecDirect("SELECT ?"));
    EXPECT_EQ((Rowset{{"12:hello"}}), Rows());
}

TEST_F(Parameters, NumberAndDescriptionOfParameters)
{
    // Starts at a value no statement can report, so the 2 below has to come from the call.
    SQLSMALLINT count = -1;
    EXPECT_EQ(SQL_ERROR, SQLNumParams(stmt, &count)) << "nothing prepared";
    // iODBC catches this itself and names it in ODBC 2 form, although ODBC 3 was declared
    EXPECT_EQ(KIT_DM_IODBC ? "S1010" : "HY010", State());
    ASSERT_EQ(SQL_SUCCESS, Prepare("SELECT ?, ?"));
    ASSERT_EQ(SQL_SUCCESS, SQLNumParams(stmt, &count));
    EXPECT_EQ(2, count);
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = -1;
    SQLSMALLINT nullable = -1;
    // This is the mock's description of its second marker; nothing has been bound at this point.
    ASSERT_EQ(SQL_SUCCESS, SQLDescribeParam(stmt, 2, &type, &size, &digits, &nullable));
    EXPECT_EQ(SQL_VARCHAR, type);
    EXPECT_EQ(255u, size);
    EXPECT_EQ(0, digits);
    EXPECT_EQ(SQL_NULLABLE, nullable);
    // The statement has two markers, so number 3 is the first one outside the range.
    EXPECT_EQ(SQL_ERROR, SQLDescribeParam(stmt, 3, &type, &size, &digits, &nullable));
    EXPECT_EQ("07009", State());
}


// Data at execution: SQLExecute answers SQL_NEED_DATA, SQLParamData names each value due by
// its token, SQLPutData sends it in pieces, and the last SQLParamData runs the statement.
class DataAtExecution : public Parameters {
protected:
    // Also ends the value before it: SQLParamData first takes the pieces sent so far as complete,
    // then names the next parameter. It must not be used after the last value, since the answer is
    // then no longer SQL_NEED_DATA.
    SQLPOINTER NextToken()
    {
        SQLPOINTER token = nullptr;
        EXPECT_EQ(SQL_NEED_DATA, SQLParamData(stmt, &token));
        return token;
    }

    // SQLPutData reads from the pointer but declares it non-const, hence the cast.
    SQLRETURN Put(const char* text) { return SQLPutData(stmt, const_cast<char*>(text), SQL_NTS); }

    // A member, because the bound address must stay valid until the statement executes. Several
    // parameters can share it, as it is the same marker for each.
    SQLLEN m_atExecution = SQL_DATA_AT_EXEC;
};

TEST_F(DataAtExecution, ValuesArriveWholeFromTheirPieces)
{
    ASSERT_EQ(SQL_SUCCESS, Prepare("SELECT ?, ?, ?"));
    // The address of this array is the token the test gets back; its content is not sent.
    char textToken[] = "text";
    SQLINTEGER bound = 5;
    SQLINTEGER numberToken = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 1000, 0,
                                            textToken, 0, &m_atExecution));
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &bound, 0, nullptr));
    // An address of another type serves as a token just as well, and being a different one it
    // tells parameter 3 from parameter 1.
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &numberToken,
                                            0, &m_atExecution));

    // The statement has not run yet at this point; it waits for the values of parameters 1 and 3.
    ASSERT_EQ(SQL_NEED_DATA, SQLExecute(stmt));
    EXPECT_EQ(textToken, NextToken());
    // With an explicit length of 3 only "abc" is taken, and "XYZ" must not show up in the result.
    ASSERT_EQ(SQL_SUCCESS, SQLPutData(stmt, const_cast<char*>("abcXYZ"), 3));
    ASSERT_EQ(SQL_SUCCESS, Put("def"));
    // An empty piece adds nothing and does not end the value, as the "ghi" after it shows.
    ASSERT_EQ(SQL_SUCCESS, Put(""));
    ASSERT_EQ(SQL_SUCCESS, Put("ghi"));
    // Parameter 2 has an ordinary value and is not asked for, so the next token is that of
    // parameter 3.
    EXPECT_EQ(&numberToken, NextToken());
    SQLINTEGER number = -9;
    // The length 0 does not make an empty value: an SQL_C_SLONG has a fixed size, so the integer
    // is read whole.
    ASSERT_EQ(SQL_SUCCESS, SQLPutData(stmt, &number, 0));
    // No value is due any more, so this call runs the statement and gives its result. No token
    // comes back, hence the null pointer.
    ASSERT_EQ(SQL_SUCCESS, SQLParamData(stmt, nullptr));
    EXPECT_EQ((Rowset{{"-1:abcdefghi", "4:5", "4:-9"}}), Rows());
}

TEST_F(DataAtExecution, ArrayAsksForEachRowsValueByItsAddress)
{
    char values[2][8] = {};
    // Both forms postpone the value. The second also announces a length of 3 bytes, encoded by the
    // macro as a negative number, yet the test sends NULL for it.
    SQLLEN lengths[2] = {SQL_DATA_AT_EXEC, SQL_LEN_DATA_AT_EXEC(3)};
    SetAttr(SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(2));
    // The buffer length is the step between rows, so the token of row 2 is the address values + 1,
    // eight bytes on.
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, values,
                                            sizeof(values[0]), lengths));

    ASSERT_EQ(SQL_NEED_DATA, ExecDirect("SELECT ?"));
    EXPECT_EQ(values[0], NextToken());
    ASSERT_EQ(SQL_SUCCESS, Put("one"));
    EXPECT_EQ(values[1], NextToken());
    // A value can be sent as NULL by its length alone, without a data pointer.
    ASSERT_EQ(SQL_SUCCESS, SQLPutData(stmt, nullptr, SQL_NULL_DATA));
    ASSERT_EQ(SQL_SUCCESS, SQLParamData(stmt, nullptr));
    EXPECT_EQ((Rowset{{"12:one"}, {"12:NULL"}}), Rows());
}

// A sequence that ends early (cancelled, or a value that does not convert) leaves the statement
// prepared, and none of its pieces reach the next execution.
TEST_F(DataAtExecution, EndedSequenceLeavesNothingBehind)
{
    ASSERT_EQ(SQL_SUCCESS, Prepare("SELECT ?"));
    char token[] = "t";
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_INTEGER, 0, 0, token, 0,
                                            &m_atExecution));
    // Two ways to end a sequence, each with the state it leaves. Cancelling succeeds without a
    // record, whereas finishing fails because "stale" is no integer.
    const std::vector<std::pair<const char*, std::function<SQLRETURN()>>> endings = {
        {"", [&] { return SQLCancel(stmt); }},
        {"22018", [&] { return SQLParamData(stmt, nullptr); }},
    };
    for (const auto& [state, end] : endings) {
        ASSERT_EQ(SQL_NEED_DATA, SQLExecute(stmt));
        if (!KIT_DM_IODBC) {  // iODBC takes a failed SQLPutData as the end of the sequence and refuses the rest
            EXPECT_EQ(SQL_ERROR, Put("1")) << "a piece before SQLParamData asks for one";
            EXPECT_EQ("HY010", State());
        }
        // The piece can be sent only after the parameter has been asked for; the token itself is
        // of no interest here.
        NextToken();
        ASSERT_EQ(SQL_SUCCESS, Put("stale"));
        // The empty state marks the ending that succeeds.
        EXPECT_EQ(*state == '\0' ? SQL_SUCCESS : SQL_ERROR, end());
        EXPECT_EQ(state, State());

        // Executes again without a new Prepare, which works only if the ended sequence left the
        // statement prepared.
        ASSERT_EQ(SQL_NEED_DATA, SQLExecute(stmt));
        NextToken();
        ASSERT_EQ(SQL_SUCCESS, Put("4"));
        ASSERT_EQ(SQL_SUCCESS, Put("2"));
        ASSERT_EQ(SQL_SUCCESS, SQLParamData(stmt, nullptr));
        // The pieces "4" and "2" join to the integer 42; had "stale" remained in front of them,
        // the conversion would have failed. Reading the rows also closes the cursor for the next
        // ending.
        EXPECT_EQ((Rowset{{"4:42"}}), Rows());
    }
}

} // namespace
