/*
 * Maps a query text to ready-made results without parsing any SQL. CannedResults splits the text
 * into words, picks a branch by the first ones and calls the helper that builds the result; a text
 * that fits no branch ends in SyntaxError. The helpers for result sets give a MockResultSet its
 * columns, its row count and a function that returns a cell for a zero-based row and column, as
 * text or as an empty optional for NULL.
 */
#include "MockQueries.h"

#include "DSISimpleRowCountResult.h"
#include "ErrorException.h"
#include "MockParameterCheck.h"
#include "MockResultSet.h"

#include <sstream>

namespace KitMock {

namespace {

using Cell = std::optional<std::string>;
using Results = std::vector<std::unique_ptr<Kit::IResult>>;

[[noreturn]] void SyntaxError(const std::string& query)
{
    throw Kit::ErrorException(false, Kit::SQLState("42000"), 1, Kit::WString("the mock does not know: " + query));
}

const std::vector<MockColumn> NUMBER_COLUMNS = {{"id", SQL_INTEGER}, {"name", SQL_VARCHAR, 20}, {"amount", SQL_DOUBLE}};

// Row 0 gives id 1, "row 1" and "1.500000", as std::to_string writes six decimals; row 9 gives id
// 10 and a NULL name. The cases follow the order of NUMBER_COLUMNS.
Cell NumberCell(std::size_t row, std::uint16_t column)
{
    const std::size_t id = row + 1;
    switch (column) {
    case 0:
        return std::to_string(id);
    case 1:
        return id % 10 == 0 ? Cell() : Cell("row " + std::to_string(id));
    default:
        return std::to_string(id * 1.5);
    }
}

std::unique_ptr<Kit::IResult> Numbers(std::size_t rows)
{
    return std::make_unique<MockResultSet>(NUMBER_COLUMNS, rows, NumberCell);
}

// Numbers whose rest cannot be read when the cursor closes: the connection went meanwhile.
class LostNumbers : public MockResultSet {
public:
    explicit LostNumbers(std::size_t rows) : MockResultSet(NUMBER_COLUMNS, rows, NumberCell) {}

protected:
    void DoCloseCursor() override
    {
        throw Kit::ErrorException(false, Kit::SQLState("08S01"), 0, Kit::WString("the mock lost its connection"));
    }
};

struct TypedValue {
    MockColumn column;
    const char* value;
};

// One row with the values, then a row of NULLs.
template <std::size_t N>
std::unique_ptr<Kit::IResult> ValuesThenNulls(const TypedValue (&values)[N])
{
    std::vector<MockColumn> columns;
    for (const TypedValue& v : values)
        columns.push_back(v.column);
    // The lambda keeps a reference to the array, which must outlive the result; the callers below
    // pass static arrays.
    return std::make_unique<MockResultSet>(columns, 2, [&values](std::size_t row, std::uint16_t column) -> Cell {
        return row == 0 ? Cell(values[column].value) : Cell();
    });
}

std::unique_ptr<Kit::IResult> Types()
{
    // Each value is written as text: binary as hex digits, so "0102FEFF" is four bytes, and
    // characters as UTF-8. The literal of c_wvarchar is split before "e" because a hex escape
    // would otherwise take that letter as another digit.
    static const TypedValue values[] = {
        {{"c_char", SQL_CHAR, 10}, "fixed     "},
        {{"c_varchar", SQL_VARCHAR, 50}, "Z\xC3\xBCrich"},
        {{"c_longvarchar", SQL_LONGVARCHAR, 65000}, "a longer text"},
        {{"c_wvarchar", SQL_WVARCHAR, 20}, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
        {{"c_varbinary", SQL_VARBINARY, 16}, "0102FEFF"},
        {{"c_bit", SQL_BIT}, "1"},
        {{"c_tinyint", SQL_TINYINT}, "-12"},
        {{"c_smallint", SQL_SMALLINT}, "-32768"},
        {{"c_integer", SQL_INTEGER}, "2147483647"},
        {{"c_bigint", SQL_BIGINT}, "-9223372036854775808"},
        {{"c_numeric", SQL_NUMERIC, 0, 10, 3}, "-1234.567"},
        {{"c_real", SQL_REAL}, "1.5"},
        {{"c_double", SQL_DOUBLE}, "-2.25"},
        {{"c_date", SQL_TYPE_DATE}, "2026-12-17"},
        {{"c_time", SQL_TYPE_TIME}, "10:20:30"},
        {{"c_timestamp", SQL_TYPE_TIMESTAMP, 0, 6}, "2026-12-17 10:20:30.123456"},
    };
    return ValuesThenNulls(values);
}

std::unique_ptr<Kit::IResult> Intervals()
{
    // The first value reads as 3 days, 4 hours, 5 minutes and 6.5 seconds, the second as 2 years
    // and 3 months.
    static const TypedValue values[] = {
        {{"c_interval_ds", SQL_INTERVAL_DAY_TO_SECOND, 2, 6}, "3 04:05:06.5"},
        {{"c_interval_ym", SQL_INTERVAL_YEAR_TO_MONTH, 2}, "2-03"},
    };
    return ValuesThenNulls(values);
}

std::unique_ptr<Kit::IResult> LongText(std::size_t length)
{
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = LongTextChar(i);
    // The text is copied into the lambda, so it lives as long as the result. A length of 0 gives
    // an empty text, not NULL.
    return std::make_unique<MockResultSet>(std::vector<MockColumn>{{"long_text", SQL_LONGVARCHAR, 65000}}, 1,
                                           [text](std::size_t, std::uint16_t) -> Cell { return text; });
}

std::unique_ptr<Kit::IResult> Mixed()
{
    // a, e acute, euro sign, an emoji (two UTF-16 units) twice, then the same backwards
    static const char TEXT[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xE2\x82\xAC\xC3\xA9z";
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string hex;
    for (int byte = 0; byte < 256; ++byte) {
        // The high half of the byte comes first: 171 gives 10 and 11, so "AB". The 256 bytes make
        // 512 digits.
        hex += DIGITS[byte >> 4];
        hex += DIGITS[byte & 15];
    }
    const std::vector<MockColumn> columns = {{"text", SQL_WLONGVARCHAR, 65000}, {"bytes", SQL_LONGVARBINARY, 65000}};
    return std::make_unique<MockResultSet>(columns, 1, [hex](std::size_t, std::uint16_t column) -> Cell {
        return column == 0 ? std::string(TEXT) : hex;
    });
}

std::unique_ptr<Kit::IResult> Conversions()
{
    static const std::vector<MockColumn> columns = {
        {"greeting", SQL_VARCHAR, 20},        {"big", SQL_BIGINT},
        {"word", SQL_VARCHAR, 20},            {"bad_date", SQL_VARCHAR, 20},
        {"far_future", SQL_TYPE_TIMESTAMP},  {"price", SQL_DOUBLE},
        {"moment", SQL_TYPE_TIMESTAMP, 0, 6}, {"ratio", SQL_NUMERIC, 0, 6, 3},
    };
    // Matched to the columns by position. 5000000000 is too big for 32 bits, February 30 does not
    // exist, and the nullptr for far_future marks the cell that throws rather than a NULL.
    static const char* const values[] = {"hello world",          "5000000000", "abc",    "2016-02-30", nullptr,
                                         "12.75", "2026-12-17 10:20:30.5", "123.456"};
    return std::make_unique<MockResultSet>(columns, 1, [](std::size_t, std::uint16_t column) -> Cell {
        if (values[column] == nullptr)  // as the real driver does for a server value out of its range
            throw Kit::ErrorException(false, Kit::DIAG_DATETIME_FIELD_OVERFLOW, 0, Kit::WString("Datetime field overflow"));
        return values[column];
    });
}

std::unique_ptr<Kit::IResult> LastSets()
{
    std::vector<std::string> rows;
    for (const std::vector<std::string>& set : MockParameterCheck::LastSets()) {
        std::string row;
        // Recorded values carry a type tag and are never empty, so an empty row means the first
        // value: "12:a" and "12:b" become "12:a, 12:b".
        for (const std::string& value : set)
            row += (row.empty() ? "" : ", ") + value;
        rows.push_back(row);
    }
    return std::make_unique<MockResultSet>(std::vector<MockColumn>{{"set", SQL_LONGVARCHAR, 65000}}, rows.size(),
                                           [rows](std::size_t row, std::uint16_t) -> Cell { return rows[row]; });
}

std::unique_ptr<Kit::IResult> RowCount(std::uint64_t count)
{
    return std::make_unique<Kit::DSISimpleRowCountResult>(count);
}

} // namespace

char LongTextChar(std::size_t i)
{
    // Position 25 gives 'z' and 26 starts again at 'a'.
    return static_cast<char>('a' + i % 26);
}

Results CannedResults(const std::string& query)
{
    std::istringstream words(query);
    std::string verb, what;
    std::size_t number = 0;
    // Case and spelling must match exactly, while words after those a branch reads are ignored.
    // Numbers are read inside the conditions: "SELECT NUMBERS" without one fails its test, matches
    // no later branch and ends in SyntaxError.
    words >> verb >> what;
    Results results;
    if (verb == "SELECT" && what == "NUMBERS" && words >> number) {
        results.push_back(Numbers(number));
    } else if (verb == "SELECT" && what == "TYPES") {
        results.push_back(Types());
    } else if (verb == "SELECT" && what == "INTERVALS") {
        results.push_back(Intervals());
    } else if (verb == "SELECT" && what == "LONG" && words >> number) {
        results.push_back(LongText(number));
    } else if (verb == "SELECT" && what == "MIXED") {
        results.push_back(Mixed());
    } else if (verb == "SELECT" && what == "CONVERSIONS") {
        results.push_back(Conversions());
    } else if (verb == "SELECT" && what == "LAST" && words >> what && what == "SETS") {
        results.push_back(LastSets());
    } else if (verb == "UPDATE" && std::istringstream(what) >> number) {
        // The count is already in what as the second word, so it is parsed from there.
        results.push_back(RowCount(number));
    } else if (verb == "BATCH") {
        results.push_back(RowCount(2));
        results.push_back(Numbers(3));
        results.push_back(RowCount(4));
    } else if (verb == "LOST" && what == "BATCH") {
        results.push_back(std::make_unique<LostNumbers>(3));
        results.push_back(RowCount(4));
    } else if (verb == "FAIL") {
        // A result instead of an error, so that the text gets through here and can fail at
        // execution.
        results.push_back(RowCount(0));
    } else {
        SyntaxError(query);
    }
    return results;
}

} // namespace KitMock
