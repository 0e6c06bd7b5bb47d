// Arrays of parameter sets: how rows are found in column-wise and row-wise bindings, which
// rows reach the driver, and the statuses and processed count the application reads.

#include "ErrorException.h"
#include "ParameterFixture.h"

#include <cstring>

namespace {

using Sets = std::vector<std::vector<std::string>>;

class ParameterArrays : public ParameterFixture {
protected:
    SQLUSMALLINT statuses[4] = {99, 99, 99, 99};
    SQLULEN processed = 99;

    void Shape(SQLULEN size, SQLULEN bindType = SQL_PARAM_BIND_BY_COLUMN)
    {
        shape.size = size;
        shape.bindType = bindType;
        shape.statuses = statuses;
        shape.processed = &processed;
    }

    std::vector<SQLUSMALLINT> Statuses(std::size_t count) const { return {statuses, statuses + count}; }
};

TEST_F(ParameterArrays, ColumnWiseRowThatDoesNotConvertIsReportedAndSkipped)
{
    Prepare("INSERT ?, ?");
    Shape(3);
    SQLINTEGER numbers[3] = {10, 20, 30};
    SQLLEN numberLengths[3] = {0, SQL_NULL_DATA, 0};
    char texts[3][4] = {"1", "x2", "3"};
    SQLLEN textLengths[3] = {SQL_NTS, 2, 1};
    Bind(SQL_C_SLONG, SQL_INTEGER, numbers, numberLengths);
    Bind(SQL_C_CHAR, SQL_INTEGER, texts, textLengths, 0, 0, 4);

    EXPECT_EQ(SQL_SUCCESS_WITH_INFO, Run());
    EXPECT_EQ((Sets{{"4:10", "4:1"}, {"4:30", "4:3"}}), executor->check.Sets());
    EXPECT_EQ((std::vector<SQLUSMALLINT>{SQL_PARAM_SUCCESS, SQL_PARAM_ERROR, SQL_PARAM_SUCCESS}), Statuses(3));
    EXPECT_EQ(3u, processed);
    ASSERT_EQ(1u, diag.Count());
    EXPECT_EQ("22018", diag.Record(1)->sqlState);
    EXPECT_EQ(2, diag.Record(1)->rowNumber);
}

struct Row {
    SQLINTEGER id;
    SQLLEN idLength;
    char name[8];
    SQLLEN nameLength;
};

TEST_F(ParameterArrays, RowWiseWithOffsetIgnoredRowAndAFailingSet)
{
    // The driver fails its second set, which is the third row: the second row is ignored.
    Prepare("INSERT ?, ? FAIL SET 2");
    Shape(4, sizeof(Row));
    Row rows[5] = {{0, 0, "unused", SQL_NTS},  // the bind offset steps over this one
                   {1, 0, "one", SQL_NTS},
                   {2, 0, "two", SQL_NTS},
                   {3, 0, "three", 5},
                   {4, 0, "four", SQL_NULL_DATA}};
    SQLLEN offset = sizeof(Row);
    SQLUSMALLINT operations[4] = {SQL_PARAM_PROCEED, SQL_PARAM_IGNORE, SQL_PARAM_PROCEED, SQL_PARAM_PROCEED};
    shape.bindOffset = &offset;
    shape.operations = operations;
    Bind(SQL_C_SLONG, SQL_INTEGER, &rows[0].id, &rows[0].idLength);
    Bind(SQL_C_CHAR, SQL_VARCHAR, rows[0].name, &rows[0].nameLength, 8, 0, sizeof(rows[0].name));

    EXPECT_EQ(SQL_SUCCESS_WITH_INFO, Run());
    EXPECT_EQ((Sets{{"4:1", "12:one"}, {"4:4", "12:NULL"}}), executor->check.Sets());
    EXPECT_EQ((std::vector<SQLUSMALLINT>{SQL_PARAM_SUCCESS, SQL_PARAM_UNUSED, SQL_PARAM_ERROR, SQL_PARAM_SUCCESS}),
              Statuses(4));
    EXPECT_EQ(3u, processed);
}

TEST_F(ParameterArrays, RowWisePackedWithoutAlignment)
{
    // A packed row, as some applications build one: its values and lengths sit at any address.
    Prepare("INSERT ?, ?");
    constexpr std::size_t idAt = 0, idLengthAt = 4, nameAt = 12, nameLengthAt = 15, rowSize = 23;
    alignas(SQLLEN) unsigned char rows[2 * rowSize] = {};
    const std::string names[2] = {"ab", "xyz"};
    for (std::size_t row = 0; row < 2; ++row) {
        unsigned char* at = rows + row * rowSize;
        const SQLINTEGER id = static_cast<SQLINTEGER>(row) + 1;
        const SQLLEN idLength = 0, nameLength = static_cast<SQLLEN>(names[row].size());
        std::memcpy(at + idAt, &id, sizeof(id));
        std::memcpy(at + idLengthAt, &idLength, sizeof(idLength));
        std::memcpy(at + nameAt, names[row].data(), names[row].size());
        std::memcpy(at + nameLengthAt, &nameLength, sizeof(nameLength));
    }
    Shape(2, rowSize);
    Bind(SQL_C_SLONG, SQL_INTEGER, rows + idAt, reinterpret_cast<SQLLEN*>(rows + idLengthAt));
    Bind(SQL_C_CHAR, SQL_VARCHAR, rows + nameAt, reinterpret_cast<SQLLEN*>(rows + nameLengthAt), 8, 0, 3);

    EXPECT_EQ(SQL_SUCCESS, Run());
    EXPECT_EQ((Sets{{"4:1", "12:ab"}, {"4:2", "12:xyz"}}), executor->check.Sets());
}

TEST_F(ParameterArrays, NoSetConvertsNoExecution)
{
    Prepare("INSERT ?");
    Shape(2);
    char texts[2][2] = {"a", "b"};
    SQLLEN lengths[2] = {1, 1};
    Bind(SQL_C_CHAR, SQL_INTEGER, texts, lengths, 0, 0, 2);
    EXPECT_EQ(SQL_ERROR, Run());
    EXPECT_EQ(0, executor->executions);
    EXPECT_EQ((std::vector<std::string>{"22018", "22018"}), States());
    EXPECT_EQ((std::vector<SQLUSMALLINT>{SQL_PARAM_ERROR, SQL_PARAM_ERROR}), Statuses(2));
    EXPECT_EQ(2u, processed);
}

// A failed execution (the connection lost) leaves the sets it took without a status of their own
// marked as such, and the sets it never took unused and not counted.
TEST_F(ParameterArrays, AnExecutionThatFailsAccountsForTheSetsItTook)
{
    const struct {
        const char* query;
        std::vector<SQLUSMALLINT> statuses;
        SQLULEN processed;
    } cases[] = {
        {"INSERT ? LOST AT SET 2",
         {SQL_PARAM_SUCCESS, SQL_PARAM_ERROR, SQL_PARAM_DIAG_UNAVAILABLE, SQL_PARAM_UNUSED}, 3},
        // The first set was ready for the driver, which failed before it took it.
        {"INSERT ? LOST AT SET 0", {SQL_PARAM_UNUSED, SQL_PARAM_UNUSED, SQL_PARAM_UNUSED, SQL_PARAM_UNUSED}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        Prepare(c.query);
        Shape(4);
        // The second row does not convert: the kit fails it before the driver sees it.
        char texts[4][2] = {"1", "x", "3", "4"};
        SQLLEN lengths[4] = {1, 1, 1, 1};
        Bind(SQL_C_CHAR, SQL_INTEGER, texts, lengths, 0, 0, 2);
        EXPECT_THROW(Run(), Kit::ErrorException);
        EXPECT_EQ(c.statuses, Statuses(4));
        EXPECT_EQ(c.processed, processed);
    }
}

TEST_F(ParameterArrays, StatementWithoutParametersRunsOnce)
{
    Prepare("COMMIT");
    Shape(3);
    EXPECT_EQ(SQL_SUCCESS, Run());
    EXPECT_EQ((Sets{{}}), executor->check.Sets());
    EXPECT_EQ(1u, processed);
}

} // namespace
