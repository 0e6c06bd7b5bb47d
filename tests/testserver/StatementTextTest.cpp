/*
 * Checks the server's text-level handling of SQL: cutting a query string into statements,
 * rewriting dialect forms into ones PostgreSQL parses, numbering question-mark parameters,
 * deriving command tags and recognising session settings. The functions are called directly on
 * strings, so no server or database has to run. Apart from the session-command test, the cases sit
 * in tables of input and exact expected result, and a failure prints the input. Many of them guard
 * the border between plain SQL and quoted text or comments.
 */
#include <gtest/gtest.h>

#include "SessionCommand.h"
#include "StatementText.h"

using namespace testserver;

// Pieces come back trimmed, and empty ones are dropped, so "  ;; SELECT 1 ;  " gives one
// statement. A comment in front of the closing semicolon stays with its statement, while text
// holding nothing but comments yields no statement at all. Block comments nest, so the first
// closing mark of a nested one does not end the outer comment.
TEST(SplitStatements, SplitsOnlyAtSemicolonsOfPlainSql) {
    struct Case {
        std::string text;
        std::vector<std::string> statements;
    } cases[] = {
        {"SELECT 1; SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"  ;; SELECT 1 ;  ", {"SELECT 1"}},
        {"SELECT ';'; SELECT 2", {"SELECT ';'", "SELECT 2"}},
        {"SELECT 'it''s;'", {"SELECT 'it''s;'"}},
        {"SELECT E'a\\';b'; SELECT 3", {"SELECT E'a\\';b'", "SELECT 3"}},
        {"SELECT \"a;b\" FROM t", {"SELECT \"a;b\" FROM t"}},
        {"SELECT 1 -- no; split\n; SELECT 2", {"SELECT 1 -- no; split", "SELECT 2"}},
        {"SELECT /* a /* nested; */ still; */ 1", {"SELECT /* a /* nested; */ still; */ 1"}},
        {"SELECT $$a;b$$; SELECT $x$;$x$", {"SELECT $$a;b$$", "SELECT $x$;$x$"}},
        {"", {}},
        // Comments after the last statement are none of their own.
        {"SELECT ?; -- end", {"SELECT ?"}},
        {"INSERT INTO t VALUES (?); /* end */ ;\n-- more\n", {"INSERT INTO t VALUES (?)"}},
        {"-- only a comment", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.statements, splitStatements(c.text)) << c.text;
}

// The rewrite also splits, which is why one text can expect two statements. Matching ignores case
// and needs whole, unquoted words: USER() becomes a quoted function name, but the bare word user
// and the qualified t.user() stay. Lengths on the binary types are dropped, as bytea takes no
// length.
TEST(BackendStatements, RewritesTheDialectsFormsPostgresCannotParse) {
    struct Case {
        std::string text;
        std::vector<std::string> statements;
    } cases[] = {
        {"SELECT current_date (), CURRENT_TIME( ), current_timestamp(3)",
         {"SELECT current_date, CURRENT_TIME, current_timestamp(3)"}},
        {"SELECT USER(), user, t.user()", {"SELECT \"user\"(), user, t.user()"}},
        {"SELECT timestampadd(SQL_TSI_DAY, 1, d); SELECT sql_tsi_year",
         {"SELECT timestampadd('SQL_TSI_DAY', 1, d)", "SELECT 'SQL_TSI_YEAR'"}},
        {"CREATE TABLE t (a long varchar(1000), b LONG  VARBINARY (8), c varbinary(20), d binary(4), e binary)",
         {"CREATE TABLE t (a text, b long_varbinary, c bytea, d binary, e binary)"}},
        {"SELECT CAST(x AS long varchar), y::varbinary FROM t", {"SELECT CAST(x AS text), y::bytea FROM t"}},
        // Quoted text, comments and longer words stay as they are.
        {"SELECT 'user()', \"current_date\"(), my_user(), x_SQL_TSI_DAY -- user()",
         {"SELECT 'user()', \"current_date\"(), my_user(), x_SQL_TSI_DAY -- user()"}},
        {"SELECT 'long varchar', \"varbinary\", long_varchar, long, varchar_x -- varbinary",
         {"SELECT 'long varchar', \"varbinary\", long_varchar, long, varchar_x -- varbinary"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.statements, backendStatements(c.text)) << c.text;
}

// Markers are numbered from 1 in order of appearance; a question mark inside quotes, dollar quotes
// or a comment is copied unchanged and takes no number.
TEST(PositionalMarkers, ReplacesQuestionMarksOutsideQuotesAndComments) {
    struct Case {
        std::string text;
        std::string expected;
        int count;
    } cases[] = {
        {"SELECT ?, ?", "SELECT $1, $2", 2},
        {"SELECT '?', ? -- ?\n", "SELECT '?', $1 -- ?\n", 1},
        {"SELECT \"?\" FROM t WHERE a = ? /* ? */", "SELECT \"?\" FROM t WHERE a = $1 /* ? */", 1},
        {"SELECT $$?$$, ?", "SELECT $$?$$, $1", 1},
        {"INSERT INTO t VALUES (?,?,?)", "INSERT INTO t VALUES ($1,$2,$3)", 3},
        {"SELECT 1", "SELECT 1", 0},
    };
    for (const auto& c : cases) {
        // Starting at -1 makes the "SELECT 1" case prove that a count of 0 is written and not just
        // left over.
        int count = -1;
        EXPECT_EQ(c.expected, toPositionalMarkers(c.text, count)) << c.text;
        EXPECT_EQ(c.count, count) << c.text;
    }
}

// Leading comments and parentheses are skipped, and a WITH clause gives way to the statement it
// introduces, so WITH ... INSERT is tagged INSERT. LOCAL counts only as a keyword: the path
// '/tmp/local' still gives plain COPY.
TEST(CommandTag, NamesTheStatementAsTheClientClassifiesIt) {
    struct Case {
        std::string text;
        std::string tag;
    } cases[] = {
        {"select 1", "SELECT"},
        {"  (SELECT 1) UNION (SELECT 2)", "SELECT"},
        {"VALUES (1)", "SELECT"},
        {"/* lead */ insert into t values (1)", "INSERT"},
        {"WITH x AS (SELECT 1) SELECT * FROM x", "SELECT"},
        {"WITH x AS (SELECT 1) INSERT INTO t SELECT * FROM x", "INSERT"},
        {"update t set a = 1", "UPDATE"},
        {"MERGE INTO t USING s ON true WHEN MATCHED THEN DELETE", "MERGE"},
        {"COPY t FROM LOCAL '/tmp/x'", "COPY_LOCAL"},
        {"COPY t FROM '/tmp/local'", "COPY"},
        {"create table t (a int)", "CREATE"},
        {"SHOW ALL", "SHOW"},
        {"EXPLAIN SELECT 1", "EXPLAIN"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.tag, commandTagOf(c.text)) << c.text;
}

TEST(SessionCommand, RecognisesAutocommitAndLocale) {
    auto off = parseSessionCommand("set session autocommit to off");
    // The result may be empty, so this has to stop the test before off is dereferenced.
    ASSERT_TRUE(off);
    EXPECT_EQ(SessionCommand::Kind::Autocommit, off->kind);
    EXPECT_EQ("off", off->value);
    auto on = parseSessionCommand("SET SESSION AUTOCOMMIT TO ON");
    ASSERT_TRUE(on);
    EXPECT_EQ("on", on->value);

    // After C++ unescaping the SQL literal is E'en_US@it''s\\x'. Its doubled quote and its escaped
    // backslash each collapse to one character, giving en_US@it's\x.
    auto locale = parseSessionCommand("SET LOCALE TO E'en_US@it''s\\\\x'");
    ASSERT_TRUE(locale);
    EXPECT_EQ(SessionCommand::Kind::Locale, locale->kind);
    EXPECT_EQ("en_US@it's\\x", locale->value);

    // A command outside the recognised forms gives an empty result, and so does autocommit with a
    // value other than on or off.
    EXPECT_FALSE(parseSessionCommand("set session characteristics as transaction read write"));
    EXPECT_FALSE(parseSessionCommand("set session autocommit to maybe"));
}
