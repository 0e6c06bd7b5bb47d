#include "ErrorException.h"
#include "ParsedStatement.h"
#include "WString.h"

#include <gtest/gtest.h>

#include <string>

using Kestova::ParsedStatement;

namespace {

struct TranslateCase {
    const char* input;
    const char* output;
    bool squareBrackets = false;
};

void PrintTo(const TranslateCase& c, std::ostream* os)
{
    *os << '"' << c.input << '"' << (c.squareBrackets ? " [brackets on]" : "");
}

class TranslateTable : public testing::TestWithParam<TranslateCase> {};

TEST_P(TranslateTable, GivesTheServersSql)
{
    const TranslateCase& c = GetParam();
    const ParsedStatement parsed(c.input, true, c.squareBrackets);
    EXPECT_EQ(parsed._parsedStatement, c.output);
}

const TranslateCase translateCases[] = {
    // Date, time and timestamp literals become casts.
    {"SELECT * FROM t WHERE d = {d '2020-01-31'}", "SELECT * FROM t WHERE d =   '2020-01-31'::date  "},
    {"{t '23:59:59'}", "  '23:59:59'::time  "},
    {"{ts '2020-01-31 23:59:59'}", "  '2020-01-31 23:59:59'::timestamp  "},
    {"{TS '2020-01-31 23:59:59'}", "  '2020-01-31 23:59:59'::timestamp  "},
    {"{d '2020-01-31'}{t '10:00:00'}", "  '2020-01-31'::date    '10:00:00'::time  "},
    // Scalar functions.
    {"{fn ucase(name)}", "  upper (name)  "},
    {"{FN UCASE(name)}", "  upper (name)  "},
    {"{fn curdate()}", "  current_date ()  "},
    {"{fn curtime()}", "  current_time ()  "},
    {"{fn database()}", "  dbname ()  "},
    {"{fn char(65)}", "  chr (65)  "},
    {"{fn truncate(x, 2)}", "  trunc (x, 2)  "},
    {"{fn abs(x)}", "  abs(x)  "},
    {"{fn log(x)}", "  ln (x)  "},
    {"{fn space(3)}", "  repeat (' ', 3)  "},
    {"{fn database ()}", "  dbname ()  "},
    // Names are rewritten only where they are called: columns keep their names.
    {"{fn abs(database)}", "  abs(database)  "},
    {"{fn ucase(space || char)}", "  upper (space || char)  "},
    // CONVERT becomes a cast to the server's type name, with or without SQL_.
    {"{fn convert(price, SQL_DOUBLE)}", "  cast (price as DOUBLE PRECISION )  "},
    {"{fn CONVERT(x,sql_interval_day_to_second)}", "  cast (x as INTERVAL DAY TO SECOND )  "},
    {"{fn convert(x, SQL_WLONGVARCHAR)}", "  cast (x as LONG VARCHAR )  "},
    {"{fn convert(x, SQL_BIT)}", "  cast (x as BOOLEAN )  "},
    {"{fn convert(x, SQL_INTERVAL_YEAR_MONTH)}", "  cast (x as INTERVALYM )  "},
    {"{fn convert(x, SQL_CHAR)}", "  cast (x as CHAR )  "},
    {"{fn convert(x, varchar)}", "  cast (x as VARCHAR )  "},
    {"{fn convert(x, char)}", "  cast (x as CHAR )  "},
    // Only CONVERT's own comma and the type after it are rewritten, not those inside the value.
    {"{fn convert(coalesce(a, b), SQL_VARCHAR)}", "  cast (coalesce(a, b) as VARCHAR )  "},
    {"{fn convert(bit, SQL_BIT)}", "  cast (bit as BOOLEAN )  "},
    {"{fn convert(ucase(x), SQL_CHAR)}", "  cast (upper (x) as CHAR )  "},
    // Other clauses lose their keyword and keep their contents.
    {"a LIKE 'x#%' {escape '#'}", "a LIKE 'x#%'   escape '#'  "},
    {"{oj a LEFT OUTER JOIN b ON a.k = b.k}", "  a LEFT OUTER JOIN b ON a.k = b.k  "},
    {"{call proc(1)}", "  proc(1)  "},
    {"{INTERVAL '1' DAY}", "  INTERVAL '1' DAY  "},
    {"{interval -'1-2' year to month}", "  interval -'1-2' year to month  "},
    // Nesting: only the innermost open clause decides what is rewritten.
    {"{fn ucase({fn lcase(x)})}", "  upper (  lower (x)  )  "},
    {"{oj a LEFT OUTER JOIN b ON a.k = {fn ucase(b.k)}}", "  a LEFT OUTER JOIN b ON a.k =   upper (b.k)    "},
    {"{fn ucase({oj lcase})}", "  upper (  lcase  )  "},
    {"{fn convert({fn ucase(x)}, SQL_VARCHAR)}", "  cast (  upper (x)   as VARCHAR )  "},
    // Unbalanced braces.
    {"a } b", "a } b"},
    {"{fn ucase(x)", "  upper (x)"},
    {"{d '2020-01-31'}}", "  '2020-01-31'::date  }"},
    {"{", "  "},
    {"SELECT {d '2020-01-31}", "SELECT   '2020-01-31}"},
    // Braces in quotes and comments are not escapes.
    {"SELECT '{d x}' /* {fn ucase(y)} */", "SELECT '{d x}' /* {fn ucase(y)} */"},
    {"SELECT \"{fn x}\", $$ {d y} $$, E'\\'{t z}'", "SELECT \"{fn x}\", $$ {d y} $$, E'\\'{t z}'"},
    {"SELECT 1 -- {fn ucase(y)}\n, {fn ucase(z)}", "SELECT 1 -- {fn ucase(y)}\n,   upper (z)  "},
    // Quoted text inside a function clause is data and is never renamed.
    {"{fn lcase('UCASE')}", "  lower ('UCASE')  "},
    {"{fn convert(',', SQL_CHAR)}", "  cast (',' as CHAR )  "},
    {"{fn ucase(\"database\")}", "  upper (\"database\")  "},
    // A "$" or "E" inside a word opens no quote, so the clauses after it are still translated.
    {"SELECT a$b, {fn ucase(c$d)}", "SELECT a$b,   upper (c$d)  "},
    {"x LIKE'a\\' {escape '#'} AND {fn ucase(y)}", "x LIKE'a\\'   escape '#'  AND   upper (y)  "},
    // Everything else passes through with whitespace runs collapsed.
    {"x = ?", "x = ?"},
    {"  SELECT\n\t*  FROM t  ", "SELECT * FROM t"},
    {"e'a' || u&'b'", "E'a' || U&'b'"},
    {"SELECT [a b] FROM t WHERE {fn ucase([c])} = 1", "SELECT \"a b\" FROM t WHERE   upper (\"c\")  = 1", true},
    {"SELECT [a b]", "SELECT [a b]"},
};

INSTANTIATE_TEST_SUITE_P(ParsedStatement, TranslateTable, testing::ValuesIn(translateCases));

// Output parameters are not offered, so a call that returns a value is refused, not mangled.
TEST(ParsedStatementTest, RefusesACallWithAReturnValue)
{
    for (const char* text : {"{?= call f(1)}", "SELECT 1; { ? = call f(?)}"}) {
        try {
            ParsedStatement(text, true, false);
            ADD_FAILURE() << text;
        } catch (const Kit::ErrorException& error) {
            EXPECT_EQ(error.GetStateKey(), Kit::DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED) << text;
        }
    }
    EXPECT_NO_THROW(ParsedStatement("SELECT '{?= call f}', x FROM t WHERE y = ?", true, false));
}

// What decides whether a direct execution may run before the driver sees the server's description:
// only text outside quotes counts.
TEST(ParsedStatementTest, FindsMarkersDollarSignsAndFurtherStatements)
{
    const struct {
        const char* text;
        bool markers;
        bool dollars;
        bool several;
        // markers in a text that surely holds several statements: refused, unlike the flags above
        // never set by a comment
        bool markersInSeveral;
    } cases[] = {
        {"SELECT 1", false, false, false, false},
        {"SELECT 1 ; ;", false, false, false, false},
        {"SELECT 1; SELECT 2", false, false, true, false},
        {"SELECT 1;SELECT 2", false, false, true, false},
        {"SELECT ';x', \"a;b\", '?', '$1', $$a;b$$", false, false, false, false},
        // A comment holds no statement; its text is only ever one more reason to wait for the
        // description.
        {"SELECT 1 /* ; $ */", false, true, false, false},
        {"SELECT 1; -- done", false, false, false, false},
        {"SELECT 1; /* done */ ;\n-- really\n", false, false, false, false},
        {"SELECT $1", false, true, false, false},
        {"SELECT x FROM t WHERE y = ?", true, false, false, false},
        {"INSERT INTO t VALUES (?); SELECT 1", true, false, true, true},
        {"SELECT 1;SELECT ?", true, false, true, true},
        {"SELECT 1; SELECT 'x' /* ? */", true, false, true, false},
        {"SELECT ?; -- and then?", true, false, false, false},
        {"SELECT ? /* ; SELECT 2 */", true, false, false, false},
        {"SELECT 1 /* ; */; SELECT ?", true, false, true, true},
        {"SELECT 1 -- ?\n; SELECT 2", true, false, true, false},
        {"SELECT ? ; ;", true, false, false, false},
        {"SELECT '?'; SELECT \"?\"", false, false, true, false},
    };
    for (const auto& c : cases) {
        const ParsedStatement parsed(c.text, true, false);
        EXPECT_EQ(parsed._hasParameterMarkers, c.markers) << c.text;
        EXPECT_EQ(parsed._hasDollarSigns, c.dollars) << c.text;
        EXPECT_EQ(parsed._mayHoldSeveralStatements, c.several) << c.text;
        EXPECT_EQ(parsed._hasMarkersInSeveralStatements, c.markersInSeveral) << c.text;
    }
}

} // namespace

namespace {

std::string WithNulsEscaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
        escaped += c == '\0' ? std::string("\\000") : std::string(1, c);
    return escaped;
}

void ExpectSameReport(const ParsedStatement& fast, const ParsedStatement& general, const std::string& where)
{
    EXPECT_EQ(fast._parsedStatement, general._parsedStatement) << where;
    EXPECT_EQ(fast._hasParameterMarkers, general._hasParameterMarkers) << where;
    EXPECT_EQ(fast._hasDollarSigns, general._hasDollarSigns) << where;
    EXPECT_EQ(fast._mayHoldSeveralStatements, general._mayHoldSeveralStatements) << where;
    EXPECT_EQ(fast._hasMarkersInSeveralStatements, general._hasMarkersInSeveralStatements) << where;
}

// Texts with nothing to translate take a shortcut past the tokenizer, from the UTF-8 text and from
// the application's wide text; whatever a text holds, the result must be the one the tokenizer
// gives (for wide text, of the text with its NULs escaped).
TEST(ParsedStatementTest, ShortcutAgreesWithTheTokenizer)
{
    using namespace std::string_literals;
    const std::string texts[] = {
        "",
        " \t\r\n\f\v ",
        "SELECT 0 AS n",
        "  SELECT\n\t*  FROM t  ",
        "SELECT a,b FROM t WHERE x=1 AND y<>2",
        "f(a.b)+g( c ) , h",
        "x = ? AND y=?",
        "?",
        "?;",
        " ; ? ",
        "SELECT ?;SELECT 2",
        "SELECT ?  ;  ;\n",
        "SELECT 1 ; ;",
        "SELECT 1;SELECT 2",
        ";x",
        "SELECT 1;\n ;\t",
        "a - b -c - - d",
        "a / b /c * d",
        "-a",
        "*a",
        "SELECT 1 -- note\n, 2",
        "a--b",
        "a/*b*/c",
        "SELECT 1 /* ; $ */",
        "SELECT 1; -- done",
        "SELECT ?; -- ?",
        "SELECT \xC3\xA9t\xC3\xA9 FROM caf\xC3\xA9",
        "SELECT ? ; \xC3\xA9",
        "\xC3\xA9 ?",
        "SELECT '\xC3\xA9', \"x;y\", E'a\\'b', U&'c', e'd', u&'e'",
        "SELECT $1, price$",
        "SELECT $$a;b$$, $q$ ? $q$",
        "SELECT [a b] FROM [t]",
        "a } b",
        "{fn ucase(x)}",
        "{d '2020-01-31'} {t '10:00:00'} {ts '2020-01-31 10:00:00'}",
        "{call proc(?, ?)}",
        "{fn convert(x, SQL_VARCHAR)}",
        "a LIKE 'x#%' {escape '#'}",
        "INSERT INTO t VALUES (?, ?)",
        "insert into t(a) values(1);insert into t(a) values(2)",
        "COPY t FROM STDIN",
        " copy t (a, b) from stdin with (format csv)",
        "SELECT E",
        "SELECT U&",
        "SELECT 1\x01\x7F",
        "\0"s,
        "SELECT 1\0 ;\0?"s,
        " \0 - \0-"s,
        "SELECT '\0' ?"s,
        "SELECT \0\xC3\xA9"s,
    };
    for (const std::string& text : texts) {
        for (const bool brackets : {false, true}) {
            const std::string where = "\"" + text + "\"" + (brackets ? " [brackets on]" : "");
            ExpectSameReport(ParsedStatement(text, true, brackets), ParsedStatement::tokenized(text, true, brackets),
                             where);
            ExpectSameReport(ParsedStatement(Kit::WString(text), brackets),
                             ParsedStatement::tokenized(WithNulsEscaped(text), true, brackets), where + " [wide]");
        }
    }
}

} // namespace

namespace {

// The application's wide text reaches the server as UTF-8 with every NUL written as "\000",
// whether it is all ASCII or not.
TEST(ParsedStatementTest, ConvertsWideTextWithNulsEscaped)
{
    const struct {
        std::u16string text;
        const char* statement;
    } cases[] = {
        {u"SELECT 1", "SELECT 1"},
        {std::u16string(u"'a") + u'\0' + u"b'", "'a\\000b'"},
        {std::u16string(1, u'\0'), "\\000"},
        {u"SELECT '\u00e9\u20ac\U0001F600'", "SELECT '\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80'"},
        {std::u16string(u"'\u00e9") + u'\0' + u"'", "'\xC3\xA9\\000'"},
        {std::u16string(u"\u007f") + u'\0' + u"\u0080", "\x7F\\000\xC2\x80"},
    };
    for (const auto& c : cases) {
        const ParsedStatement parsed(Kit::WString(c.text), false);
        EXPECT_EQ(parsed._parsedStatement, c.statement) << c.statement;
    }
}

} // namespace
