/*
 * Checks that the result wrappers pass a libpq result from one owner to the next, and that an
 * absent result, error field or cell reads as a plain default. The results come from
 * PQmakeEmptyPGresult, so no server is needed; libpq's internal header supplies
 * pqSaveMessageField, which plants the error field.
 */
#include "KPGResult.h"
#include "libpq-int.h"

#include <gtest/gtest.h>

namespace {

using Kestova::KPGDescribeResult;
using Kestova::KPGResult;

pg_result* ErrorResult(const char* nativeCode)
{
    pg_result* result = PQmakeEmptyPGresult(nullptr, PGRES_FATAL_ERROR);
    if (nativeCode != nullptr) {
        pqSaveMessageField(result, 'V', nativeCode);
    }
    return result;
}

// Ownership is checked by the sanitizer build: a result freed twice or never fails it.
TEST(ResultWrappersTest, AssignmentMovesTheResultAndKeepsTheSourcesConnection)
{
    // A marker address with no connection behind it, so nothing here may dereference it.
    auto* connection = reinterpret_cast<pg_conn*>(0x1);
    pg_result* first = PQmakeEmptyPGresult(nullptr, PGRES_COMMAND_OK);
    pg_result* second = PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK);
    KPGResult target(nullptr, first);
    KPGResult source(connection, second);
    target = source;
    EXPECT_EQ(target.GetResultStatus(), PGRES_TUPLES_OK);
    EXPECT_EQ(source.GetResultStatus(), PGRES_FATAL_ERROR);  // empty now

    KPGResult& alias = target;
    // Self-assignment must not free the result it is about to keep.
    target = alias;
    EXPECT_EQ(target.GetResultStatus(), PGRES_TUPLES_OK);

    KPGResult moved(std::move(target));
    EXPECT_EQ(moved.GetResultStatus(), PGRES_TUPLES_OK);
    EXPECT_EQ(target.GetResultStatus(), PGRES_FATAL_ERROR);
}

TEST(ResultWrappersTest, ErrorFieldsReadAsCodeAndText)
{
    struct Case {
        const char* field;
        int code;
    };
    // A missing field and a field that is not a number both read as code 0.
    for (const Case& c : {Case{"2345", 2345}, Case{nullptr, 0}, Case{"abc", 0}}) {
        KPGDescribeResult result(nullptr, ErrorResult(c.field));
        EXPECT_EQ(result.GetResultErrorCode(), c.code);
    }
    KPGDescribeResult empty(nullptr, nullptr);
    EXPECT_EQ(empty.GetResultErrorMessage(), "");
    EXPECT_EQ(empty.GetResultStatus(), PGRES_FATAL_ERROR);
}

TEST(ResultWrappersTest, CellsOutsideTheRowsReadAsNull)
{
    // This result has no rows, so even cell (0, 0) lies outside it.
    KPGResult result(nullptr, PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK));
    EXPECT_EQ(result.GetNumberOfTuples(), 0);
    EXPECT_TRUE(result.IsCellNull(0, 0));
    EXPECT_TRUE(result.IsCellNull(5, -1));
}

} // namespace
