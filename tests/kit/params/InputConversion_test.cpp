// One parameter, one set: what the driver receives for each C type and SQL type, or the
// SQLSTATE of a value that does not convert.

#include "ErrorException.h"
#include "ParameterFixture.h"

#include <cstring>

namespace {

// Copies the object's memory, as an application's buffer would hold it. The size is given, so zero
// bytes inside the value are kept.
template <typename T>
std::string Bytes(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

// The length is in bytes, two for each UTF-16 unit, so a text of three units is bound with length
// 6.
std::string Utf16(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// The value is the unscaled integer divided by ten to the scale: 12345 with scale 2 and negative
// gives -123.45. In ODBC a sign of 1 means positive and 0 negative. The val array is
// little-endian, so the copy into its first bytes relies on a little-endian host, and the
// initializer clears the rest.
SQL_NUMERIC_STRUCT Numeric(std::uint32_t unscaled, SQLSCHAR scale, bool negative)
{
    SQL_NUMERIC_STRUCT value{};
    value.precision = 10;
    value.scale = scale;
    value.sign = negative ? 0 : 1;
    std::memcpy(value.val, &unscaled, sizeof(unscaled));
    return value;
}

// One row of the table: the binding, the bytes in its buffer and the length/indicator beside them.
// Fixed-size C types arrive in full although their rows give a length of 0.
struct Case {
    const char* what;
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    SQLULEN columnSize;
    SQLSMALLINT digits;
    std::string data;
    SQLLEN length;
    // what the driver received, or the SQLSTATE
    std::string expected;
};

class InputConversion : public ParameterFixture {};

TEST_F(InputConversion, ValuesAndTheirStates)
{
    // The time of day must not be midnight, or the conversion to a date would have nothing to drop
    // and could not give 22008.
    const SQL_TIMESTAMP_STRUCT stamp{2024, 2, 3, 4, 5, 6, 0};
    const SQL_DATE_STRUCT date{2024, 2, 3};
    // Several rows come in pairs around a limit. "\xc3\xbc" is one character in two bytes, so
    // three of them fit a column of 3 with 6 bytes and a fourth does not. "2024-02-30" has the
    // form of a date but names no day and gives 22007, while "yesterday" gives 22018.
    const Case cases[] = {
        {"text to integer", SQL_C_CHAR, SQL_INTEGER, 0, 0, "42", 2, "4:42"},
        {"NUL-terminated text", SQL_C_CHAR, SQL_VARCHAR, 10, 0, std::string("hello\0junk", 10), SQL_NTS, "12:hello"},
        {"default C type", SQL_C_DEFAULT, SQL_INTEGER, 0, 0, Bytes<SQLINTEGER>(-7), 0, "4:-7"},
        {"wide text", SQL_C_WCHAR, SQL_WVARCHAR, 3, 0, Utf16(u"\u00fcn\u00ef"), 6, "-9:\u00fcn\u00ef"},
        {"binary", SQL_C_BINARY, SQL_VARBINARY, 2, 0, "\xde\xad", 2, "-3:DEAD"},
        {"numeric structure", SQL_C_NUMERIC, SQL_DECIMAL, 10, 2, Bytes(Numeric(12345, 2, true)), 0, "3:-123.45"},
        {"timestamp to timestamp", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, Bytes(stamp), 0,
         "93:2024-02-03 04:05:06"},
        {"date to varchar", SQL_C_TYPE_DATE, SQL_VARCHAR, 10, 0, Bytes(date), 0, "12:2024-02-03"},
        {"NULL", SQL_C_SLONG, SQL_INTEGER, 0, 0, Bytes<SQLINTEGER>(1), SQL_NULL_DATA, "4:NULL"},
        {"text longer than the column", SQL_C_CHAR, SQL_VARCHAR, 5, 0, "hello world", 11, "22001"},
        {"characters, not bytes, count", SQL_C_CHAR, SQL_VARCHAR, 3, 0, "\xc3\xbc\xc3\xbc\xc3\xbc", 6, "12:\u00fc\u00fc\u00fc"},
        {"characters past the column", SQL_C_CHAR, SQL_VARCHAR, 3, 0, "\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc", 8, "22001"},
        {"binary longer than the column", SQL_C_BINARY, SQL_BINARY, 1, 0, "\x01\x02", 2, "22001"},
        {"fraction dropped", SQL_C_CHAR, SQL_INTEGER, 0, 0, "12.5", 4, "22001"},
        {"integer out of range", SQL_C_SLONG, SQL_TINYINT, 0, 0, Bytes<SQLINTEGER>(300), 0, "22003"},
        {"double out of range", SQL_C_DOUBLE, SQL_REAL, 0, 0, Bytes(1e300), 0, "22003"},
        {"time dropped from a date", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_DATE, 10, 0, Bytes(stamp), 0, "22008"},
        {"no such date", SQL_C_CHAR, SQL_TYPE_DATE, 10, 0, "2024-02-30", 10, "22007"},
        {"not a number", SQL_C_CHAR, SQL_INTEGER, 0, 0, "4x2", 3, "22018"},
        {"not a date", SQL_C_CHAR, SQL_TYPE_DATE, 10, 0, "yesterday", 9, "22018"},
        {"no conversion", SQL_C_TYPE_DATE, SQL_INTEGER, 0, 0, Bytes(date), 0, "07006"},
        {"default parameter", SQL_C_SLONG, SQL_INTEGER, 0, 0, Bytes<SQLINTEGER>(1), SQL_DEFAULT_PARAM, "07S01"},
        {"bad length", SQL_C_CHAR, SQL_VARCHAR, 10, 0, "abc", -7, "HY090"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare("INSERT ?");
        // The binding takes a writable pointer, so each case binds its own copy, which has to
        // outlive Run.
        std::string data = c.data;
        SQLLEN length = c.length;
        Bind(c.cType, c.sqlType, data.data(), &length, c.columnSize, c.digits,
             static_cast<SQLLEN>(data.size()));
        // A refusal can arrive in two ways: as SQL_ERROR with a diagnostic record, or as an
        // exception. Either is accepted so long as the SQLSTATE matches. SQL_SUCCESS_WITH_INFO
        // falls into the error branch and fails the case.
        try {
            const SQLRETURN rc = Run();
            if (rc == SQL_SUCCESS) {
                ASSERT_EQ(1u, executor->check.Sets().size());
                EXPECT_EQ(c.expected, executor->check.Sets()[0][0]);
            } else {
                EXPECT_EQ(SQL_ERROR, rc);
                EXPECT_EQ(std::vector<std::string>{c.expected}, States());
                EXPECT_EQ(0, executor->executions) << "a set that does not convert never reaches the driver";
            }
        } catch (const Kit::ErrorException& e) {
            EXPECT_EQ(c.expected, e.GetSqlState());
        }
    }
}

TEST_F(InputConversion, ErrorsNameTheSetAndTheParameter)
{
    Prepare("INSERT ?, ?");
    SQLINTEGER number = 1;
    SQLLEN numberLength = 0;
    char text[] = "abc";
    SQLLEN textLength = SQL_NTS;
    Bind(SQL_C_SLONG, SQL_INTEGER, &number, &numberLength);
    Bind(SQL_C_CHAR, SQL_INTEGER, text, &textLength);
    EXPECT_EQ(SQL_ERROR, Run());
    ASSERT_EQ(1u, diag.Count());
    EXPECT_EQ("22018", diag.Record(1)->sqlState);
    // Sets and parameters count from 1, so the single set is row 1 and the text that is not a
    // number is column 2.
    EXPECT_EQ(1, diag.Record(1)->rowNumber);
    EXPECT_EQ(2, diag.Record(1)->columnNumber);
}

TEST_F(InputConversion, FewerBoundThanTheStatementHasIsRefused)
{
    Prepare("INSERT ?, ?");
    SQLINTEGER number = 1;
    // Only the first of the two marks is bound; a null length pointer is allowed for a fixed-size
    // value.
    Bind(SQL_C_SLONG, SQL_INTEGER, &number, nullptr);
    try {
        // The missing binding is reported by an exception and not by a return code, so reaching
        // the next line is the failure.
        Start();
        FAIL() << "started with a parameter unbound";
    } catch (const Kit::ErrorException& e) {
        EXPECT_EQ("07002", e.GetSqlState());
    }
}

} // namespace
