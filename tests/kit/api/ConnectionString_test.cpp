/*
 * Checks how a connection string is split into an ordered list of keys and values, searched, and
 * put back together. A table of cases covers blanks, braces, repeated keys and malformed pieces by
 * comparing whole lists, so order and key spelling count. Separate tests cover the error for an
 * unclosed brace, the round trip through Compose, and lookup and removal whatever the case.
 */
#include "ConnectionString.h"

#include "ErrorException.h"

#include <gtest/gtest.h>

using Kit::ConnectionString;

namespace {

struct ParseCase {
    const char* text;
    std::vector<ConnectionString::Entry> entries;
};

class ConnectionStringParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ConnectionStringParse, Entries)
{
    EXPECT_EQ(GetParam().entries, ConnectionString::Parse(GetParam().text).Entries());
}

// Inside braces a doubled closing brace stands for one, so "{a}}b}" gives "a}b". Blanks are
// trimmed outside braces and kept inside.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionStringParse,
    ::testing::Values(
        ParseCase{"DSN=a;UID=b", {{"DSN", "a"}, {"UID", "b"}}},
        ParseCase{" DSN = a ; UID=b;", {{"DSN", "a"}, {"UID", "b"}}},
        ParseCase{"PWD={x;y=z}", {{"PWD", "x;y=z"}}},
        ParseCase{"PWD={a}}b};UID=u", {{"PWD", "a}b"}, {"UID", "u"}}},
        ParseCase{"PWD={ padded }", {{"PWD", " padded "}}},
        ParseCase{"PWD={}", {{"PWD", ""}}},
        ParseCase{"dsn=first;DSN=second", {{"dsn", "first"}}},  // the first occurrence wins
        ParseCase{";;novalue;DSN=a;=orphan", {{"DSN", "a"}}},
        ParseCase{"DRIVER={Mock Driver};Server=[::1]:5433", {{"DRIVER", "Mock Driver"}, {"Server", "[::1]:5433"}}},
        ParseCase{"", {}}));

TEST(ConnectionString, UnterminatedBracesFail)
{
    try {
        ConnectionString::Parse("DSN=a;PWD={open");
        // Reached only if Parse returns without throwing.
        FAIL() << "no error";
    } catch (const Kit::ErrorException& e) {
        EXPECT_EQ("08001", e.GetSqlState());
    }
}

TEST(ConnectionString, ComposeQuotesWhatParseNeedsAndRoundTrips)
{
    ConnectionString settings;
    settings.Add("DSN", "plain");
    settings.Add("PWD", "a;b}c");
    settings.Add("Label", " spaced ");
    const std::string text = settings.Compose();
    // Only values with special characters or outer blanks get braces.
    EXPECT_EQ("DSN=plain;PWD={a;b}}c};Label={ spaced }", text);
    EXPECT_EQ(settings.Entries(), ConnectionString::Parse(text).Entries());
}

TEST(ConnectionString, LookupIgnoresCaseAndRemoveDropsEveryCase)
{
    ConnectionString settings = ConnectionString::Parse("FileDSN=x;Uid=u");
    // Must stop on null, since the next line dereferences the result.
    ASSERT_NE(nullptr, settings.Find("UID"));
    EXPECT_EQ("u", *settings.Find("uid"));
    settings.Remove("FILEDSN");
    EXPECT_EQ(nullptr, settings.Find("FileDSN"));
    EXPECT_EQ(1u, settings.Entries().size());
}

} // namespace
