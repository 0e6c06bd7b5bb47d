/*
 * Checks, without any handle, the order in which posted diagnostics are numbered and which
 * standard a state's class and subclass are credited to.
 */
#include "Diagnostics.h"

#include <gtest/gtest.h>

namespace {

Kit::DiagRecord Record(const char* state)
{
    Kit::DiagRecord record;
    record.sqlState = state;
    return record;
}

TEST(Diagnostics, ErrorsComeBeforeWarningsInPostingOrder)
{
    Kit::Diagnostics diag;
    diag.Add(Record("01S00"));
    diag.Add(Record("HY000"));
    diag.Add(Record("01004"));
    diag.Add(Record("28000"));
    ASSERT_EQ(4u, diag.Count());
    // Numbers start at 1. The errors posted second and fourth precede the warnings posted first
    // and third.
    EXPECT_EQ("HY000", diag.Record(1)->sqlState);
    EXPECT_EQ("28000", diag.Record(2)->sqlState);
    EXPECT_EQ("01S00", diag.Record(3)->sqlState);
    EXPECT_EQ("01004", diag.Record(4)->sqlState);
    EXPECT_EQ(nullptr, diag.Record(5));
    EXPECT_EQ(nullptr, diag.Record(0));
    EXPECT_TRUE(diag.HasWarnings());
    diag.Clear();
    EXPECT_FALSE(diag.HasErrors());
    EXPECT_EQ(0u, diag.Count());
}

TEST(Diagnostics, OriginsFollowTheStandard)
{
    EXPECT_STREQ("ISO 9075", Kit::ClassOrigin("28000"));
    EXPECT_STREQ("ODBC 3.0", Kit::ClassOrigin("HY010"));
    // Both states share class 01, so the subclass alone decides: S00 is ODBC's, 004 the
    // standard's.
    EXPECT_STREQ("ODBC 3.0", Kit::SubclassOrigin("01S00"));
    EXPECT_STREQ("ISO 9075", Kit::SubclassOrigin("01004"));
}

} // namespace
