// The WHERE clause that catalog calls' arguments put on the catalog queries: which argument
// compares how, pattern escapes and identifier mode, and that no value gets out of its literal.

#include "ErrorException.h"
#include "ILogger.h"
#include "KMetadataSource.h"
#include "KPGConnection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Kestova::KMetadataSource;
using namespace Kit;

// Discards what it is given and counts the calls to LogLine, so a test can tell that a message was
// logged without depending on its wording.
class QuietLog : public ILogger {
public:
    LogLevel GetLogLevel() const override { return LOG_INFO; }
    void SetLogLevel(LogLevel) override {}
    void LogLine(LogLevel, const char*, const char*, const char*, const char*, va_list) override { ++lines; }
    void LogFunctionEntrance(const char*, const char*, const char*) override {}
    void LogError(const char*, const char*, const char*, const ErrorException&) override {}

    int lines = 0;
};

// The defaults describe an ordinary SQLColumns call: names as patterns, no three-part naming,
// backslash as the escape. The query starts empty, so the result is the clause alone.
std::string Where(const DSIMetadataRestrictions& restrictions, bool identifiers = false, bool threePart = false,
                  const char* escape = "\\", DSIMetadataTableID tableId = DSI_COLUMNS_METADATA)
{
    QuietLog log;
    std::string query;
    KMetadataSource::AddWhereClause(tableId, restrictions, WString(escape), identifiers, threePart, &log, query);
    return query;
}

TEST(MetadataFilters, NamesArePatternsMatchedWithoutCaseInTagOrder)
{
    // The first two cases pass the table or column before the schema, yet the clause starts with
    // the schema. The raw strings show the SQL as sent: E'\\' is a literal that the server reads
    // as one backslash. The data type is compared with = and so needs no escape clause.
    const struct {
        DSIMetadataRestrictions restrictions;
        std::string where;
    } cases[] = {
        {{{DSI_TABLE_NAME, WString("emp%")}, {DSI_SCHEMA_NAME, WString("public")}},
         R"(where schema_name ilike E'public' escape E'\\' and table_name ilike E'emp%' escape E'\\')"},
        {{{DSI_COLUMN_NAME, WString("c")}, {DSI_TABLE_NAME, WString("t")}, {DSI_SCHEMA_NAME, WString("s")}},
         R"(where schema_name ilike E's' escape E'\\' and table_name ilike E't' escape E'\\' and column_name ilike E'c' escape E'\\')"},
        {{{DSI_PK_SCHEMA_NAME, WString("a")}, {DSI_FK_TABLE_NAME, WString("b")}},
         R"(where primary_key_schema_name ilike E'a' escape E'\\' and foreign_key_table_name ilike E'b' escape E'\\')"},
        // a backslash escapes the underscore: the server must see exactly one
        {{{DSI_TABLE_NAME, WString(R"(emp\_x)")}}, R"(where table_name ilike E'emp\\_x' escape E'\\')"},
        {{{DSI_TABLE_NAME, WString("o'brien")}}, R"(where table_name ilike E'o''brien' escape E'\\')"},
        {{{DSI_DATA_TYPE, WString("93")}}, "where data_type = E'93'"},
        // an empty value is a real value; a null one, or a tag without a column, restricts nothing
        {{{DSI_SCHEMA_NAME, WString("")}}, R"(where schema_name ilike E'' escape E'\\')"},
        {{{DSI_SCHEMA_NAME, WString()}, {DSI_REMARKS, WString("x")}, {DSI_GRANTOR, WString("y")}}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Where(c.restrictions), c.where);
    }
}

// ODBC's pattern value arguments keep their wildcards; its ordinary arguments (the catalog of
// most functions, every name of SQLPrimaryKeys, SQLForeignKeys, SQLSpecialColumns and
// SQLStatistics, and all but the column of SQLColumnPrivileges) match only the name as written.
TEST(MetadataFilters, OnlyPatternArgumentsKeepTheirWildcards)
{
    // Two layers meet in the operand. For an ordinary argument a_% first becomes a\_\% so that its
    // wildcards match literally; then each backslash is doubled for the E literal, giving
    // E'a\\_\\%'. A pattern argument goes through as a_%.
    const struct {
        DSIMetadataTableID table;
        DSIOutputMetadataColumnTag tag;
        std::string operand;
    } cases[] = {
        {DSI_TABLES_METADATA, DSI_CATALOG_NAME, "E'a_%'"},
        {DSI_TABLES_METADATA, DSI_TABLE_NAME, "E'a_%'"},
        {DSI_COLUMNS_METADATA, DSI_CATALOG_NAME, R"(E'a\\_\\%')"},
        {DSI_COLUMNS_METADATA, DSI_SCHEMA_NAME, "E'a_%'"},
        {DSI_COLUMNS_METADATA, DSI_COLUMN_NAME, "E'a_%'"},
        {DSI_TABLE_PRIVILEGES_METADATA, DSI_CATALOG_NAME, R"(E'a\\_\\%')"},
        {DSI_TABLE_PRIVILEGES_METADATA, DSI_TABLE_NAME, "E'a_%'"},
        {DSI_COLUMN_PRIVILEGES_METADATA, DSI_TABLE_NAME, R"(E'a\\_\\%')"},
        {DSI_COLUMN_PRIVILEGES_METADATA, DSI_COLUMN_NAME, "E'a_%'"},
        {DSI_PROCEDURES_METADATA, DSI_PROCEDURE_NAME, "E'a_%'"},
        {DSI_PROCEDURE_COLUMNS_METADATA, DSI_COLUMN_NAME, "E'a_%'"},
        {DSI_PRIMARY_KEYS_METADATA, DSI_PK_SCHEMA_NAME, R"(E'a\\_\\%')"},
        {DSI_PRIMARY_KEYS_METADATA, DSI_PK_TABLE_NAME, R"(E'a\\_\\%')"},
        {DSI_FOREIGN_KEYS_METADATA, DSI_FK_TABLE_NAME, R"(E'a\\_\\%')"},
        {DSI_SPECIAL_COLUMNS_METADATA, DSI_TABLE_NAME, R"(E'a\\_\\%')"},
    };
    for (const auto& c : cases) {
        std::string column;
        // The column name is taken from the code under test, so this table checks only the
        // operand. The assertion stops a tag without a column before it produces a misleading
        // comparison.
        ASSERT_TRUE(KMetadataSource::GetRestrictionColumnName(c.tag, column));
        // Three-part naming is switched on because catalog restrictions would otherwise be dropped
        // and their cases would yield an empty clause.
        EXPECT_EQ(Where({{c.tag, WString("a_%")}}, false, true, "\\", c.table),
                  "where " + column + " ilike " + c.operand + R"( escape E'\\')")
            << "table " << c.table << ", tag " << c.tag;
    }
}

// With SQL_ATTR_METADATA_ID every name is an identifier: quoted, it is taken as written;
// unquoted, it loses its trailing blanks and is upper-cased. Either way no character is a
// wildcard.
TEST(MetadataFilters, IdentifiersMatchTheirWildcardsAndEscapeLiterally)
{
    // The backslash in a\b is doubled once as the escape character and again for the literal,
    // which makes four. Only trailing blanks are cut from an unquoted name, so " emp  " keeps its
    // leading one. Blanks around a quoted name are dropped, a doubled quote inside it stands for
    // one, and a lone quote is an ordinary character.
    const struct {
        const char* value;
        std::string operand;
    } cases[] = {
        {"emp%", R"(E'EMP\\%')"},
        {"emp_x", R"(E'EMP\\_X')"},
        {R"(a\b)", R"(E'A\\\\B')"},
        {"it's", R"(E'IT''S')"},
        {" emp  ", R"(E' EMP')"},
        {R"("Emp_x")", R"(E'Emp\\_x')"},
        {R"(  "Mixed Case" )", R"(E'Mixed Case')"},
        {R"("a""b")", R"(E'a"b')"},
        {R"(")", R"(E'"')"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Where({{DSI_TABLE_NAME, WString(c.value)}}, true),
                  "where table_name ilike " + c.operand + R"( escape E'\\')")
            << c.value;
    }
    QuietLog log;
    std::string operand;
    // Building an identifier operand writes one log line, even for a name that needs no escaping.
    KMetadataSource::GetFilterOperand("table_name", WString("t"), KMetadataSource::FilterKind::Identifier,
                                      WString("\\"), &log, operand);
    EXPECT_EQ(log.lines, 1);
}

TEST(MetadataFilters, AnotherEscapeCharacterIsNamedInItsClause)
{
    // A pattern keeps its own escapes, so a!_b passes through unchanged. An identifier has them
    // added, and the escape character itself is escaped: a_b! becomes A!_B!!. A quote as the
    // escape character is doubled inside its own literal like any other quote.
    EXPECT_EQ(Where({{DSI_TABLE_NAME, WString("a!_b")}}, false, false, "!"), R"(where table_name ilike E'a!_b' escape E'!')");
    EXPECT_EQ(Where({{DSI_TABLE_NAME, WString("a_b!")}}, true, false, "!"), R"(where table_name ilike E'A!_B!!' escape E'!')");
    EXPECT_EQ(Where({{DSI_TABLE_NAME, WString("a")}}, false, false, "'"), R"(where table_name ilike E'a' escape E'''')");
    // no escape character given: the backslash
    EXPECT_EQ(Where({{DSI_TABLE_NAME, WString("a%")}}, true, false, ""), R"(where table_name ilike E'A\\%' escape E'\\')");
}

TEST(MetadataFilters, TableTypesAreAListOfLiterals)
{
    // The list is split at commas. A blank after a comma is dropped, but one before the first type
    // or before a comma stays part of the name. Quotes around a type are removed before new ones
    // are written. The E prefix appears only when a backslash needs it. Empty entries are skipped,
    // and if none is left there is no clause at all.
    const struct {
        const char* types;
        std::string where;
    } cases[] = {
        {"TABLE,VIEW", "where table_type in ('TABLE','VIEW')"},
        {"TABLE, VIEW", "where table_type in ('TABLE','VIEW')"},
        {"'TABLE','VIEW'", "where table_type in ('TABLE','VIEW')"},
        {"TABLE,VIEW,", "where table_type in ('TABLE','VIEW')"},
        {" TABLE ,VIEW", "where table_type in (' TABLE ','VIEW')"},
        // no type named: every type
        {"", ""},
        {",", ""},
        {"SYSTEM TABLE", "where table_type in ('SYSTEM TABLE')"},
        {"A'B", "where table_type in ('A''B')"},
        {R"(A\)", R"(where table_type in (E'A\\'))"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Where({{DSI_TABLE_TYPE, WString(c.types)}}), c.where) << c.types;
    }
}

TEST(MetadataFilters, CatalogsFilterOnlyWithThreePartNaming)
{
    // All three catalog tags are given, so each must vanish without three-part naming and leave no
    // stray "and" behind.
    const DSIMetadataRestrictions restrictions = {{DSI_CATALOG_NAME, WString("db")},
                                                  {DSI_PK_CATALOG_NAME, WString("db")},
                                                  {DSI_FK_CATALOG_NAME, WString("db")},
                                                  {DSI_TABLE_NAME, WString("t")}};
    EXPECT_EQ(Where(restrictions), R"(where table_name ilike E't' escape E'\\')");
    EXPECT_EQ(Where(restrictions, false, true),
              R"(where catalog_name ilike E'db' escape E'\\' and table_name ilike E't' escape E'\\' and )"
              R"(primary_key_catalog_name ilike E'db' escape E'\\' and foreign_key_catalog_name ilike E'db' escape E'\\')");
}

TEST(MetadataFilters, AValueEndsAtItsFirstNul)
{
    // The length of 15 is given so that the string keeps what follows the NUL; without it the
    // literal would already end at "emp" and the test would prove nothing.
    const WString value(std::u16string(u"emp\0' or 1=1 --", 15));
    EXPECT_EQ(Where({{DSI_TABLE_NAME, value}}), R"(where table_name ilike E'emp' escape E'\\')");
    EXPECT_EQ(Where({{DSI_TABLE_TYPE, value}}), "where table_type in ('emp')");
}

// Hostile values, run through the server as the literals the filter writes: each must come back
// as exactly the text given, under either setting of standard_conforming_strings.
class MetadataFilterLiterals : public testing::Test {
protected:
    void SetUp() override
    {
        const char* port = std::getenv("KESTOVA_TEST_PORT");
        const char* password = std::getenv("KESTOVA_TEST_PASSWORD");
        if (port == nullptr || password == nullptr) GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
        m_connection.Setup(std::getenv("KESTOVA_TEST_HOST"), port, "kestova", "md5_user", password);
        m_connection.SetSSLMode("disable");
        // A fatal failure in SetUp keeps the test body from running, so no test queries a
        // connection that never opened.
        ASSERT_TRUE(m_connection.Connect()) << m_connection.GetErrorMessage();
    }

    // Returns the first column of every row. A failed query is reported with EXPECT because the
    // fatal ASSERT form cannot be used in a function that returns a value.
    std::vector<std::string> Select(const std::string& expressions)
    {
        Kestova::KPGResult result = m_connection.Execute("select " + expressions);
        EXPECT_EQ(result.GetResultStatus(), PGRES_TUPLES_OK) << expressions << ": " << m_connection.GetErrorMessage();
        std::vector<std::string> values;
        for (int row = 0; row < result.GetNumberOfTuples(); ++row) values.push_back(result.GetCellValue(row, 0));
        return values;
    }

    Kestova::KPGConnection m_connection;
};

TEST_F(MetadataFilterLiterals, NoValueLeavesItsLiteral)
{
    // Mixes quotes, backslashes, comment and dollar-quote marks, and multi-byte characters. None
    // contains a comma or is wrapped in quotes, since the table type list would split or strip
    // such a value and it would not come back whole.
    const std::string values[] = {
        "x' or '1'='1",  R"(x\' or 1=1 --)", R"(\)",  R"(\\')",        "'; drop table t; --",
        "a''b",          R"(E'\'')",         "$$x$$", "x'::text || '", "\xC3\xBC'\xE2\x82\xAC\\",
    };
    QuietLog log;
    // The setting decides whether a backslash in a plain literal is an escape. E literals treat it
    // as one either way, so the same operand must give the same value in both rounds.
    for (const char* setting : {"on", "off"}) {
        m_connection.Execute(std::string("set standard_conforming_strings = ") + setting);
        // the setting took: a plain literal's backslashes now read one way or the other
        ASSERT_EQ(Select(R"('\\')"), std::vector<std::string>{std::string(setting) == "on" ? R"(\\)" : R"(\)"});
        for (const std::string& value : values) {
            SCOPED_TRACE(std::string(setting) + ": " + value);
            std::string operand;
            // As a pattern the value gets no wildcard escapes, only those of the literal, so
            // selecting the operand must return the value unchanged.
            KMetadataSource::GetFilterOperand("table_name", WString(value), KMetadataSource::FilterKind::Pattern,
                                              WString("\\"), &log, operand);
            EXPECT_EQ(Select(operand), std::vector<std::string>{value});
            // The column name table_type selects the list form even though the kind is a pattern.
            // Its outer parentheses are cut off below so that the elements can stand in an array.
            KMetadataSource::GetFilterOperand("table_type", WString(value), KMetadataSource::FilterKind::Pattern,
                                              WString("\\"), &log, operand);
            // the list's one element, as a row
            EXPECT_EQ(Select("unnest(array[" + operand.substr(1, operand.size() - 2) + "])"),
                      std::vector<std::string>{value});
        }
    }
}

TEST_F(MetadataFilterLiterals, IdentifiersMatchOnlyThemselves)
{
    QuietLog log;
    // Each name has a near miss among the rows. An unescaped _ or % would also match axb, and an
    // unescaped backslash would turn a\b into a match for ab.
    for (const std::string identifier : {"a_b", "a%b", R"(a\b)", "a'b"}) {
        std::string where;
        // Identifier mode is on, so the unquoted names are upper-cased; ilike is what lets them
        // still find the lower-case rows.
        KMetadataSource::AddWhereClause(DSI_TABLES_METADATA, {{DSI_TABLE_NAME, WString(identifier)}}, WString("\\"),
                                        true, false, &log, where);
        std::vector<std::string> expected = {identifier};
        if (identifier == "a_b") expected = {"A_B", "a_b"};  // ilike: without case
        // The row written 'a\\b' here reaches the server as the plain literal 'a\b', which keeps
        // its backslash only while standard_conforming_strings is on, PostgreSQL's default. The
        // other test's changes to it do not carry over, because each test connects anew.
        EXPECT_EQ(Select("table_name from (values ('a_b'), ('axb'), ('a%b'), ('a\\b'), ('ab'), ('a''b'), ('A_B')) "
                         "as kmd(table_name) " + where + " order by 1"),
                  expected)
            << identifier;
    }
}

}  // namespace
