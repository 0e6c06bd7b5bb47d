// Every type the server maps, written through parameters (one set at a time on the prepared
// path, as an array on the batch-insert stream) and read back as char, wide char and the native C
// type, each compared with what PostgreSQL itself holds.

#include "PostgresQuery.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstdarg>
#include <cstring>

namespace {

using Text = std::optional<std::string>;

// One value and what each reader should see. Only differences are spelled out: an unset native
// falls back to chars and an unset chars to pg, as Expected resolves them. So {"7", "7"} expects
// "7" from all readers, while an unset input expects NULL from all, whatever the other fields
// hold.
struct Value {
    Text input = std::nullopt;   // text (bytes for binary) bound as the parameter; nullopt: NULL
    Text pg = std::nullopt;      // PostgreSQL's text (DateStyle ISO, IntervalStyle postgres, UTC)
    Text chars = std::nullopt;   // the driver's SQL_C_CHAR text; nullopt: as pg
    Text native = std::nullopt;  // the native C value, formatted; nullopt: as chars
};

// A column type with the values to send through it. The SQL type, size and digits describe the
// parameter to SQLBindParameter, while nativeType is the C type used for the third read.
struct TypeCase {
    std::string column;  // the PostgreSQL column type
    SQLSMALLINT sqlType;
    SQLULEN size;
    SQLSMALLINT digits;
    SQLSMALLINT nativeType;
    std::vector<Value> values;
};

// With no input the writers bind SQL_NULL_DATA and Expected answers NULL for each reader.
const Value NULL_VALUE = {};

// Equal texts; a difference shows where it starts, not the whole of a long value.
testing::AssertionResult Same(const char* what, const Text& actual, const Text& expected)
{
    if (actual == expected) return testing::AssertionSuccess();
    if (!actual || !expected) {
        return testing::AssertionFailure() << what << ": " << actual.value_or("NULL").substr(0, 200) << " where "
                                           << expected.value_or("NULL").substr(0, 200) << " was expected";
    }
    // The index stops at the end of the shorter text at the latest, so the substr calls below stay
    // in range even when one text is a prefix of the other.
    size_t at = 0;
    while (at < actual->size() && at < expected->size() && (*actual)[at] == (*expected)[at]) ++at;
    // Shows up to 20 bytes of matching text before the difference: one at byte 50 prints from byte
    // 30, one at byte 5 from the start.
    const size_t from = at < 20 ? 0 : at - 20;
    return testing::AssertionFailure() << what << " differs at byte " << at << " of " << actual->size() << " ("
                                       << expected->size() << " expected): \"" << actual->substr(from, 80)
                                       << "\" where \"" << expected->substr(from, 80) << "\" was expected";
}

// Turns the UTF-16 units of a wide read into UTF-8, so that the same expected text serves both the
// char and the wide char check.
std::string Utf8Of(const std::u16string& units)
{
    std::string text;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
            // Joins a surrogate pair into one code point and consumes the second unit. D83D DE00
            // gives 0x10000 + 0xF400 + 0x200 = 0x1F600, which the last branch writes as F0 9F 98
            // 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes for U+0080 to U+07FF: U+00FC gives C3 BC.
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes up to U+FFFF: the euro sign U+20AC gives E2 82 AC.
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format as it does for printf.
std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...)
{
    // vsnprintf cuts at 127 characters, which is ample for the single numbers, dates and intervals
    // formatted here. Longer texts have to be built by appending, as Hex does.
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Hex(const std::string& bytes)
{
    std::string text;
    // The loop variable is unsigned because a negative char would be widened with its sign and
    // print FF as FFFFFFFF. The digits are upper case, as the driver's character output of binary
    // data is expected to be.
    for (unsigned char byte : bytes) text += Printed("%02X", byte);
    return text;
}

// Prints the raw fields without normalising them, so a test sees which field the driver filled: 14
// months read as a month interval give "0-14", not "1-2". The sign is kept in a member of its own
// and goes in front of the whole.
std::string IntervalFields(const SQL_INTERVAL_STRUCT& value)
{
    const std::string sign = value.interval_sign == SQL_TRUE ? "-" : "";
    // These three types use the year and month half of the union; the others use the day to second
    // half, so reading the wrong half would give meaningless numbers.
    if (value.interval_type == SQL_IS_YEAR || value.interval_type == SQL_IS_MONTH ||
        value.interval_type == SQL_IS_YEAR_TO_MONTH) {
        return sign + Printed("%u-%u", static_cast<unsigned>(value.intval.year_month.year),
                              static_cast<unsigned>(value.intval.year_month.month));
    }
    const auto& v = value.intval.day_second;
    // The fraction is printed as the bare number in the struct: a quarter second at six digits is
    // 250000, and none at all is 0. That is why the expected texts end in ".250000" or ".0".
    return sign + Printed("%u %u:%u:%u.%u", static_cast<unsigned>(v.day), static_cast<unsigned>(v.hour),
                          static_cast<unsigned>(v.minute), static_cast<unsigned>(v.second),
                          static_cast<unsigned>(v.fraction));
}

// A native value in the layout of the driver's character output (intervals as their fields).
std::string NativeText(SQLSMALLINT type, const std::string& bytes)
{
    // For a fixed-size type the bytes must be one whole C struct or number, which Read ensures by
    // appending exactly FixedSize bytes.
    const void* data = bytes.data();
    switch (type) {
    case SQL_C_SBIGINT:
        return std::to_string(*static_cast<const SQLBIGINT*>(data));
    case SQL_C_BIT:
        return std::to_string(*static_cast<const unsigned char*>(data));
    case SQL_C_DOUBLE:
        // Seventeen significant digits are enough to tell any two doubles apart, so equal texts
        // mean equal values.
        return Printed("%.17g", *static_cast<const double*>(data));
    case SQL_C_TYPE_DATE: {
        const auto& d = *static_cast<const SQL_DATE_STRUCT*>(data);
        // A negative year in the struct stands for BC: -4713 is printed as "4713-01-01 BC", the
        // way PostgreSQL writes it.
        return Printed("%04d-%02u-%02u%s", std::abs(d.year), d.month, d.day, d.year < 0 ? " BC" : "");
    }
    case SQL_C_TYPE_TIME: {
        const auto& t = *static_cast<const SQL_TIME_STRUCT*>(data);
        // SQL_TIME_STRUCT has no fraction member, so a time of 23:59:59.999999 is expected back as
        // 23:59:59.
        return Printed("%02u:%02u:%02u", t.hour, t.minute, t.second);
    }
    case SQL_C_TYPE_TIMESTAMP: {
        const auto& t = *static_cast<const SQL_TIMESTAMP_STRUCT*>(data);
        std::string text = Printed("%04d-%02u-%02u %02u:%02u:%02u", std::abs(t.year), t.month, t.day, t.hour, t.minute,
                                   t.second);
        // The struct counts nanoseconds: 500000000 divided by 1000 prints as ".500000". A zero
        // fraction is left out altogether.
        if (t.fraction != 0) text += Printed(".%06u", static_cast<unsigned>(t.fraction / 1000));
        return t.year < 0 ? text + " BC" : text;
    }
    case SQL_C_BINARY:
        return Hex(bytes);
    case SQL_C_CHAR:
        return bytes;
    default:
        // Any type not listed is taken for an interval, here and in FixedSize. A new native type
        // therefore needs a case in both, or its bytes are read as an interval struct.
        return IntervalFields(*static_cast<const SQL_INTERVAL_STRUCT*>(data));
    }
}

// Size of the buffer for a C type, where 0 marks the types of variable length that Read has to
// fetch in pieces.
size_t FixedSize(SQLSMALLINT type)
{
    switch (type) {
    case SQL_C_SBIGINT:
    case SQL_C_DOUBLE:
        return 8;
    case SQL_C_BIT:
        return 1;
    case SQL_C_TYPE_DATE:
        return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TYPE_TIME:
        return sizeof(SQL_TIME_STRUCT);
    case SQL_C_TYPE_TIMESTAMP:
        return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_C_CHAR:
    case SQL_C_WCHAR:
    case SQL_C_BINARY:
        return 0;
    default:
        return sizeof(SQL_INTERVAL_STRUCT);
    }
}

// Bytes of a truncated piece before its terminator: a piece need not fill the buffer (the hex
// text of binary data comes in whole bytes).
size_t TextBytes(const std::vector<char>& buffer, size_t terminator)
{
    // Binary data has no terminator, and a zero in it is ordinary data, so a truncated piece
    // counts as a full buffer.
    if (terminator == 0) return buffer.size();
    size_t bytes = 0;
    // Steps by whole units and stops at the first one that is all zero. Looking at single bytes
    // would end wide text too early: "A" is 41 00, and only the unit 00 00 is the end. So 41 00 42
    // 00 00 00 yields 4 bytes.
    while (bytes + terminator <= buffer.size() &&
           std::any_of(buffer.begin() + bytes, buffer.begin() + bytes + terminator, [](char c) { return c != 0; })) {
        bytes += terminator;
    }
    return bytes;
}

// Check drives each type through the whole path: it creates a table, writes every value once by
// UPDATE and once in an array INSERT, asks PostgreSQL for the result and then reads it three ways
// through the driver. All of it runs on the one statement m_stmt, so each helper puts back what it
// changed.
class RoundTrip : public OdbcSession {
protected:
    // Rows written singly get ids from 1, rows of the array from 1001. A type may therefore have
    // at most 1000 values before the two ranges meet.
    static constexpr int ARRAY_BASE = 1000;  // ids of the rows written as one array

    // The column's value read whole as the C type (text pieces joined); nullopt for NULL, and
    // "<error STATE>" when the driver refuses it.
    Text Read(SQLUSMALLINT column, SQLSMALLINT type)
    {
        const size_t fixed = FixedSize(type);
        std::string value;
        // A piece of 8192 bytes is much smaller than the 100000-byte values of the tests, which
        // forces the driver to hand them out over several calls.
        std::vector<char> buffer(fixed != 0 ? fixed : 8192);
        const size_t terminator = type == SQL_C_CHAR ? 1 : type == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 0;
        for (;;) {
            SQLLEN length = 0;
            // For character and binary types each further call on the same column goes on where
            // the last one stopped.
            const SQLRETURN rc = SQLGetData(m_stmt, column, type, buffer.data(), static_cast<SQLLEN>(buffer.size()),
                                            &length);
            if (rc == SQL_NO_DATA) break;
            // The state becomes part of the result rather than a test failure, so a case can
            // expect a refusal: the number of 1000 digits expects "<error 22003>" when read as a
            // double.
            if (!SQL_SUCCEEDED(rc)) return "<error " + State(m_stmt) + ">";
            if (length == SQL_NULL_DATA) return std::nullopt;
            const size_t room = buffer.size() - terminator;
            // The length is what was left before this call, without the terminator. With 100000
            // bytes left and room for 8191 there is more to come, while a length equal to the room
            // means that this piece was the last.
            const bool more = fixed == 0 && (length == SQL_NO_TOTAL || static_cast<size_t>(length) > room);
            // The length of a truncated piece is that of the whole remainder, not of the piece, so
            // the bytes are counted in the buffer instead. For the last piece the length is exact.
            value.append(buffer.data(), fixed != 0 ? fixed : more ? TextBytes(buffer, terminator) : static_cast<size_t>(length));
            if (!more) break;
        }
        if (type == SQL_C_WCHAR) {
            std::u16string units(value.size() / 2, u'\0');
            // unixODBC's SQLWCHAR is two bytes wide. The bytes are copied into properly typed
            // units instead of reading the char buffer through a cast pointer.
            std::memcpy(units.data(), value.data(), units.size() * 2);
            return Utf8Of(units);
        }
        return fixed != 0 ? NativeText(type, value) : type == SQL_C_BINARY ? Hex(value) : value;
    }

    // Every row's value by id, read as the C type.
    std::map<long, Text> ReadAll(const std::string& table, SQLSMALLINT type)
    {
        std::string select = "select id, v from " + table + " order by id";
        std::map<long, Text> values;
        const SQLRETURN rc = SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(select.data()), SQL_NTS);
        EXPECT_TRUE(SQL_SUCCEEDED(rc)) << State(m_stmt);
        while (SQL_SUCCEEDED(SQLFetch(m_stmt))) {
            SQLINTEGER id = 0;
            // The id is read before the value, as drivers need only support SQLGetData on columns
            // in ascending order.
            SQLGetData(m_stmt, 1, SQL_C_SLONG, &id, 0, nullptr);
            values[id] = Read(2, type);
        }
        // Closes the cursor so that the next read or write can use the same statement.
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        return values;
    }

    // Returns void because ASSERT_TRUE can only be used in such a function. The text is copied
    // since SQLPrepare takes a pointer to non-const characters.
    void Prepare(const std::string& sql)
    {
        std::string text = sql;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(m_stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)))
            << sql << ": " << State(m_stmt);
    }

    static SQLSMALLINT InputType(const TypeCase& c)
    {
        // Everything but binary data is sent as text, so each case also exercises the conversion
        // from text to the declared SQL type.
        return c.sqlType == SQL_VARBINARY ? SQL_C_BINARY : SQL_C_CHAR;
    }

    // Row id i + 1 through an UPDATE, one parameter set per execution.
    void WriteOneByOne(const std::string& table, const TypeCase& c)
    {
        // Prepared once and executed for each value. The rows exist already with a NULL in v, as
        // Check inserts them, so the UPDATE always has a row to hit.
        Prepare("update " + table + " set v = ? where id = ?");
        for (size_t i = 0; i < c.values.size(); ++i) {
            const auto& input = c.values[i].input;
            // These three locals live for one turn of the loop, which is why both parameters are
            // bound again in each turn before executing.
            std::string bytes = input.value_or("");
            // The explicit length keeps zero bytes inside binary data, which SQL_NTS would take
            // for the end, and separates an empty value (0) from NULL.
            SQLLEN length = input ? static_cast<SQLLEN>(bytes.size()) : SQL_NULL_DATA;
            SQLINTEGER id = static_cast<SQLINTEGER>(i + 1);
            ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, InputType(c), c.sqlType, c.size,
                                                       c.digits, bytes.data(), static_cast<SQLLEN>(bytes.size()),
                                                       &length)))
                << Diagnostic(m_stmt);
            SQLBindParameter(m_stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr);
            const SQLRETURN rc = SQLExecute(m_stmt);
            EXPECT_TRUE(SQL_SUCCEEDED(rc)) << c.column << " value " << i << ": " << Diagnostic(m_stmt);
        }
        // Drops the bindings, which by now point to locals that are gone.
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
    }

    // Rows ARRAY_BASE + i + 1 through one INSERT of an array of parameter sets (column-wise).
    void WriteAsArray(const std::string& table, const TypeCase& c)
    {
        const size_t count = c.values.size();
        // One width serves all rows in column-wise binding, so it is that of the longest value
        // plus one. Starting at 1 keeps the buffer non-empty when a type has only NULL or empty
        // values.
        size_t width = 1;
        for (const Value& value : c.values) width = std::max(width, value.input.value_or("").size() + 1);
        std::vector<char> values(width * count);
        std::vector<SQLLEN> lengths(count);
        std::vector<SQLINTEGER> ids(count);
        for (size_t i = 0; i < count; ++i) {
            const auto& input = c.values[i].input;
            // Each value starts at a multiple of the width, the same distance that is passed as
            // the buffer length when binding.
            if (input) std::memcpy(&values[i * width], input->data(), input->size());
            lengths[i] = input ? static_cast<SQLLEN>(input->size()) : SQL_NULL_DATA;
            ids[i] = static_cast<SQLINTEGER>(ARRAY_BASE + i + 1);
        }
        std::vector<SQLUSMALLINT> statuses(count);
        Prepare("insert into " + table + " (v, id) values (?, ?)");
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(count), 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAM_STATUS_PTR, statuses.data(), 0);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, InputType(c), c.sqlType, c.size,
                                                   c.digits, values.data(), static_cast<SQLLEN>(width),
                                                   lengths.data())))
            << Diagnostic(m_stmt);
        SQLBindParameter(m_stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, ids.data(), 0, nullptr);
        const SQLRETURN rc = SQLExecute(m_stmt);
        EXPECT_TRUE(SQL_SUCCEEDED(rc)) << c.column << " array: " << Diagnostic(m_stmt);
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        // Without this the SELECT in ReadAll would run with the array size still set, and the
        // driver would keep the address of the local statuses.
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
    }

    // The member pointer says which reader is asking. For 12:00:00.5 as a timestamp, pg gives
    // ".5", chars gives its own ".500000", and native, being unset, takes that of chars. For a
    // plain integer all three end at pg.
    static Text Expected(const Value& value, Text Value::*field)
    {
        if (!value.input) return std::nullopt;
        if (field == &Value::native && value.native) return value.native;
        if (field != &Value::pg && value.chars) return value.chars;
        return value.pg;
    }

    // A row that is absent gets a text of its own; returned as an empty optional it would pass for
    // an expected NULL.
    static Text At(const std::map<long, Text>& values, long id)
    {
        return values.count(id) ? values.at(id) : Text("<no row>");
    }

    void Check(const TypeCase& c)
    {
        SCOPED_TRACE(c.column);
        // ctest runs the tests side by side: a table of each test's own
        const std::string table =
            std::string("roundtrip_") + testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an interrupted run may have left. The name depends only on the test, so the
        // cases of one test share it and must run one after the other.
        Exec("drop table if exists " + table);
        Exec("create table " + table + " (id integer primary key, v " + c.column + ")");
        // Creates the rows 1 to n, with no value yet, for the UPDATE to fill. The array brings
        // rows of its own.
        Exec("insert into " + table + " (id) select generate_series(1, " + std::to_string(c.values.size()) + ")");
        WriteOneByOne(table, c);
        WriteAsArray(table, c);

        // Selecting "v is null" beside the value tells a NULL from an empty text. This is checked
        // first, so a failure shows whether the value was stored wrongly or only read wrongly.
        const auto held = PostgresTexts("select id, v is null, v from " + table + " order by id");
        const auto chars = ReadAll(table, SQL_C_CHAR);
        const auto wide = ReadAll(table, SQL_C_WCHAR);
        const auto native = ReadAll(table, c.nativeType);
        for (size_t i = 0; i < c.values.size(); ++i) {
            const Value& value = c.values[i];
            for (long id : {static_cast<long>(i + 1), static_cast<long>(ARRAY_BASE + i + 1)}) {
                SCOPED_TRACE((id > ARRAY_BASE ? "array, value " : "one by one, value ") + std::to_string(i) + " (" +
                             value.input.value_or("NULL").substr(0, 60) + ")");
                EXPECT_TRUE(Same("PostgreSQL", At(held, id), Expected(value, &Value::pg)));
                EXPECT_TRUE(Same("char", At(chars, id), Expected(value, &Value::chars)));
                EXPECT_TRUE(Same("wide char", At(wide, id), Expected(value, &Value::chars)));
                EXPECT_TRUE(Same("native", At(native, id), Expected(value, &Value::native)));
            }
        }
        Exec("drop table " + table);
    }
};

// Makes a long number that is easy to check: the first digit, then 1 to 9 and 0 over and over.
// Digits(5) is "91234" and Digits(12, '1') is "112345678901".
std::string Digits(size_t count, char first = '9')
{
    std::string digits(1, first);
    for (size_t i = 1; i < count; ++i) digits += static_cast<char>('0' + i % 10);
    return digits;
}

TEST_F(RoundTrip, NumbersAndBooleans)
{
    // With 1000 digits this is far beyond the largest double, about 1.8e308, so only the text
    // readers can return it.
    const std::string wide = Digits(1000);
    // The same number of digits but only 100 before the point, so it fits a double after rounding.
    const std::string half = "-" + Digits(100, '1') + "." + Digits(900, '2');
    // An empty third entry leaves the character text as PostgreSQL's while the native text
    // differs. The 38 and 39 digits lie on both sides of what a 128-bit integer can hold, about
    // 3.4e38 for the longer one. numeric(60,30) pads 1.5 to 30 decimals in the texts, but the
    // double is 1.5.
    const std::vector<TypeCase> cases = {
        {"boolean", SQL_BIT, 1, 0, SQL_C_BIT, {{"1", "t", "1"}, {"0", "f", "0"}, NULL_VALUE}},
        {"smallint", SQL_BIGINT, 0, 0, SQL_C_SBIGINT, {{"-32768", "-32768"}, {"32767", "32767"}, NULL_VALUE}},
        {"integer", SQL_BIGINT, 0, 0, SQL_C_SBIGINT, {{"-2147483648", "-2147483648"}, {"0", "0"}}},
        {"bigint",
         SQL_BIGINT,
         0,
         0,
         SQL_C_SBIGINT,
         {{"-9223372036854775808", "-9223372036854775808"},
          {"9223372036854775807", "9223372036854775807"},
          NULL_VALUE}},
        {"double precision",
         SQL_DOUBLE,
         0,
         0,
         SQL_C_DOUBLE,
         {{"1.5", "1.5", {}, "1.5"},
          {"-1.7976931348623157e+308", "-1.7976931348623157e+308", {}, "-1.7976931348623157e+308"},
          {"2.2250738585072014e-308", "2.2250738585072014e-308", {}, "2.2250738585072014e-308"},
          {"0", "0"},
          NULL_VALUE}},
        {"real", SQL_REAL, 0, 0, SQL_C_DOUBLE, {{"0.25", "0.25"}, {"-3.4e+38", "-3.4e+38"}}},
        {"numeric",
         SQL_NUMERIC,
         1000,
         500,
         SQL_C_DOUBLE,
         {{"7", "7"},
          {"-0.5", "-0.5"},
          {Digits(38), Digits(38), {}, Printed("%.17g", std::stod(Digits(38)))},
          {Digits(39), Digits(39), {}, Printed("%.17g", std::stod(Digits(39)))},
          {wide, wide, {}, "<error 22003>"},
          {half, half, {}, Printed("%.17g", std::stod(half))},
          NULL_VALUE}},
        {"numeric(60,30)",
         SQL_NUMERIC,
         60,
         30,
         SQL_C_DOUBLE,
         {{"1.5", "1.500000000000000000000000000000", {}, "1.5"},
          {"-" + Digits(30, '1') + "." + Digits(30, '2'), "-" + Digits(30, '1') + "." + Digits(30, '2'), {},
           Printed("%.17g", -std::stod(Digits(30, '1') + "." + Digits(30, '2')))}}},
    };
    for (const TypeCase& c : cases) Check(c);
}

TEST_F(RoundTrip, TextAndBinary)
{
    // Five characters in 11 bytes of UTF-8 and six UTF-16 units, so any mix-up of these counts
    // shows. char(6) counts characters and hence adds a single blank.
    const std::string mixed = "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a, u-umlaut, euro, a 4-byte emoji, z
    // The repeated piece is 15 bytes long, which does not divide the size of the read buffer, so
    // the cuts between pieces fall at varying places in the text.
    std::string longText;
    while (longText.size() < 100000) longText += "long \xF0\x9F\x98\x80 text ";
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end. Backslash and quote are there as characters that need care in a literal.
    std::string bytes("\x00\\\xFF'\x7F\x01", 6);
    std::string longBytes;
    // Steps of 7 pass through all 256 byte values before repeating, as 7 and 256 share no factor.
    for (int i = 0; longBytes.size() < 100000; ++i) longBytes += static_cast<char>(i * 7);
    const std::vector<TypeCase> cases = {
        {"char(6)", SQL_WCHAR, 6, 0, SQL_C_CHAR, {{"ab", "ab    "}, {mixed, mixed + " "}, {"", "      "}, NULL_VALUE}},
        {"varchar(200)", SQL_WVARCHAR, 200, 0, SQL_C_CHAR, {{"", ""}, {mixed, mixed}, {"it's", "it's"}, NULL_VALUE}},
        {"text", SQL_WLONGVARCHAR, 1000000, 0, SQL_C_CHAR, {{longText, longText}, {mixed, mixed}, {"", ""}, NULL_VALUE}},
        {"bytea",
         SQL_VARBINARY,
         1000000,
         0,
         SQL_C_BINARY,
         {{bytes, "\\x00" + std::string("5cff277f01"), Hex(bytes)},
          {"", "\\x", "", ""},
          {longBytes, "\\x" + [&] { std::string h = Hex(longBytes); for (char& ch : h) ch = static_cast<char>(std::tolower(ch)); return h; }(), Hex(longBytes)},
          NULL_VALUE}},
    };
    for (const TypeCase& c : cases) Check(c);
}

TEST_F(RoundTrip, DatesAndTimes)
{
    // Takes the first and last years of four digits, a leap day and years BC. A half second shows
    // the two layouts: PostgreSQL drops trailing zeros, the driver's text keeps six digits.
    const std::vector<TypeCase> cases = {
        {"date",
         SQL_TYPE_DATE,
         10,
         0,
         SQL_C_TYPE_DATE,
         {{"0001-01-01", "0001-01-01"}, {"9999-12-31", "9999-12-31"}, {"2024-02-29", "2024-02-29"},
          {"4713-01-01 BC", "4713-01-01 BC"}, NULL_VALUE}},
        {"time(6)",
         SQL_TYPE_TIME,
         15,
         6,
         SQL_C_TYPE_TIME,
         {{"00:00:00", "00:00:00"},
          NULL_VALUE}},
        {"timestamp(6)",
         SQL_TYPE_TIMESTAMP,
         26,
         6,
         SQL_C_TYPE_TIMESTAMP,
         {{"0001-01-01 00:00:00", "0001-01-01 00:00:00"},
          {"9999-12-31 23:59:59.999999", "9999-12-31 23:59:59.999999"},
          {"0044-03-15 10:00:00 BC", "0044-03-15 10:00:00 BC"},
          {"2024-02-29 12:00:00.5", "2024-02-29 12:00:00.5", "2024-02-29 12:00:00.500000"},
          NULL_VALUE}},
    };
    for (const TypeCase& c : cases) Check(c);
}

TEST_F(RoundTrip, TimeFractionsAndZones)
{
    // Here the native value holds less than the text: a time struct loses the fraction and a
    // timestamp struct the zone. With the session in UTC, input without a zone comes back at the
    // same clock time and with "+00" in both texts.
    const std::vector<TypeCase> cases = {
        {"time(6)",
         SQL_TYPE_TIME,
         15,
         6,
         SQL_C_TYPE_TIME,
         {{"23:59:59.999999", "23:59:59.999999", {}, "23:59:59"},
          {"12:34:56.5", "12:34:56.5", "12:34:56.500000", "12:34:56"}}},
        {"timestamptz",
         SQL_TYPE_TIMESTAMP,
         26,
         6,
         SQL_C_TYPE_TIMESTAMP,
         {{"2024-06-01 12:30:45.25", "2024-06-01 12:30:45.25+00", "2024-06-01 12:30:45.250000+00", "2024-06-01 12:30:45.250000"},
          NULL_VALUE}},
    };
    for (const TypeCase& c : cases) Check(c);
}

TEST_F(RoundTrip, IntervalsOfEveryRange)
{
    // The four texts differ by design. For -90 minutes PostgreSQL holds "-01:30:00", the driver's
    // text is "-90" in the column's own unit, and the struct has 90 in its minute field with the
    // sign apart, hence "-0 0:90:0.0". The leading field may exceed its usual range, as in 99
    // hours or 75 minutes.
    const std::vector<TypeCase> cases = {
        {"interval year", SQL_INTERVAL_YEAR, 9, 0, SQL_C_INTERVAL_YEAR, {{"5", "5 years", "5", "5-0"}, {"-12", "-12 years", "-12", "-12-0"}, NULL_VALUE}},
        {"interval month", SQL_INTERVAL_MONTH, 9, 0, SQL_C_INTERVAL_MONTH, {{"14", "1 year 2 mons", "14", "0-14"}}},
        {"interval year to month", SQL_INTERVAL_YEAR_TO_MONTH, 9, 0, SQL_C_INTERVAL_YEAR_TO_MONTH, {{"-1-2", "-1 years -2 mons", "-1-02", "-1-2"}}},
        {"interval day", SQL_INTERVAL_DAY, 9, 0, SQL_C_INTERVAL_DAY, {{"9", "9 days", "9", "9 0:0:0.0"}, {"-3", "-3 days", "-3", "-3 0:0:0.0"}}},
        {"interval hour", SQL_INTERVAL_HOUR, 9, 0, SQL_C_INTERVAL_HOUR, {{"36", "36:00:00", "36", "0 36:0:0.0"}}},
        {"interval minute", SQL_INTERVAL_MINUTE, 9, 0, SQL_C_INTERVAL_MINUTE, {{"-90", "-01:30:00", "-90", "-0 0:90:0.0"}}},
        {"interval second", SQL_INTERVAL_SECOND, 9, 6, SQL_C_INTERVAL_SECOND, {{"7.25", "00:00:07.25", "7.25", "0 0:0:7.250000"}}},
        {"interval day to hour", SQL_INTERVAL_DAY_TO_HOUR, 9, 0, SQL_C_INTERVAL_DAY_TO_HOUR, {{"3 04", "3 days 04:00:00", "3 04", "3 4:0:0.0"}}},
        {"interval day to minute", SQL_INTERVAL_DAY_TO_MINUTE, 9, 0, SQL_C_INTERVAL_DAY_TO_MINUTE, {{"3 12:30", "3 days 12:30:00", "3 12:30", "3 12:30:0.0"}}},
        {"interval day to second", SQL_INTERVAL_DAY_TO_SECOND, 9, 6, SQL_C_INTERVAL_DAY_TO_SECOND, {{"-3 04:05:06.5", "-3 days -04:05:06.5", "-3 04:05:06.500000", "-3 4:5:6.500000"}}},
        {"interval hour to minute", SQL_INTERVAL_HOUR_TO_MINUTE, 9, 0, SQL_C_INTERVAL_HOUR_TO_MINUTE, {{"99:05", "99:05:00", "99:05", "0 99:5:0.0"}}},
        {"interval hour to second", SQL_INTERVAL_HOUR_TO_SECOND, 9, 6, SQL_C_INTERVAL_HOUR_TO_SECOND, {{"-1:02:03.25", "-01:02:03.25", "-1:02:03.25", "-0 1:2:3.250000"}}},
        {"interval minute to second", SQL_INTERVAL_MINUTE_TO_SECOND, 9, 6, SQL_C_INTERVAL_MINUTE_TO_SECOND,
         {{"5:07.25", "00:05:07.25", "5:07.25", "0 0:5:7.250000"}, {"-75:07", "-01:15:07", "-75:07", "-0 0:75:7.0"}, NULL_VALUE}},
    };
    for (const TypeCase& c : cases) Check(c);
}

}  // namespace
