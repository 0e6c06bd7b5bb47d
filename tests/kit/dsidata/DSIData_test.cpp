// The driver interface's result objects and the catalog functions' shapes.

#include "CatalogResultShapes.h"
#include "DSIDataEngine.h"
#include "DSIEnvPropertyKey.h"
#include "IConnection.h"
#include "IEnvironment.h"
#include "DSIResults.h"
#include "DSISimpleRowCountResult.h"
#include "MockDriver.h"
#include "MockStatement.h"
#include "SqlDataFactory.h"
#include "UtilityFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace Kit;

namespace {

// Joins a shape's column names with commas in shape order, so one string comparison checks the
// names, their count and their order together. The separator stays empty while the string is still
// empty, which avoids a leading comma; an empty shape gives an empty string.
std::string ColumnNames(DSIMetadataTableID tableId, bool odbc2 = false)
{
    std::string names;
    for (const CatalogColumn& column : GetCatalogResultShape(tableId)) {
        names += (names.empty() ? "" : ",") + std::string(column.NameFor(odbc2));
    }
    return names;
}

TEST(CatalogShapes, OdbcThreeColumnsOfEveryCatalogFunction)
{
    // Five table ids share this string: the plain table list and the catalog, schema, table type
    // and catalog-with-schema lists must all present the same five columns.
    const std::string tables = "TABLE_CAT,TABLE_SCHEM,TABLE_NAME,TABLE_TYPE,REMARKS";
    const std::pair<DSIMetadataTableID, std::string> expected[] = {
        {DSI_TABLES_METADATA, tables},
        {DSI_CATALOG_ONLY_METADATA, tables},
        {DSI_SCHEMA_ONLY_METADATA, tables},
        {DSI_TABLETYPE_ONLY_METADATA, tables},
        {DSI_CATALOG_SCHEMA_ONLY_METADATA, tables},
        {DSI_TABLE_PRIVILEGES_METADATA, "TABLE_CAT,TABLE_SCHEM,TABLE_NAME,GRANTOR,GRANTEE,PRIVILEGE,IS_GRANTABLE"},
        {DSI_COLUMNS_METADATA,
         "TABLE_CAT,TABLE_SCHEM,TABLE_NAME,COLUMN_NAME,DATA_TYPE,TYPE_NAME,COLUMN_SIZE,BUFFER_LENGTH,"
         "DECIMAL_DIGITS,NUM_PREC_RADIX,NULLABLE,REMARKS,COLUMN_DEF,SQL_DATA_TYPE,SQL_DATETIME_SUB,"
         "CHAR_OCTET_LENGTH,ORDINAL_POSITION,IS_NULLABLE"},
        {DSI_COLUMN_PRIVILEGES_METADATA,
         "TABLE_CAT,TABLE_SCHEM,TABLE_NAME,COLUMN_NAME,GRANTOR,GRANTEE,PRIVILEGE,IS_GRANTABLE"},
        {DSI_FOREIGN_KEYS_METADATA,
         "PKTABLE_CAT,PKTABLE_SCHEM,PKTABLE_NAME,PKCOLUMN_NAME,FKTABLE_CAT,FKTABLE_SCHEM,FKTABLE_NAME,"
         "FKCOLUMN_NAME,KEY_SEQ,UPDATE_RULE,DELETE_RULE,FK_NAME,PK_NAME,DEFERRABILITY"},
        {DSI_PRIMARY_KEYS_METADATA, "TABLE_CAT,TABLE_SCHEM,TABLE_NAME,COLUMN_NAME,KEY_SEQ,PK_NAME"},
        {DSI_SPECIAL_COLUMNS_METADATA,
         "SCOPE,COLUMN_NAME,DATA_TYPE,TYPE_NAME,COLUMN_SIZE,BUFFER_LENGTH,DECIMAL_DIGITS,PSEUDO_COLUMN"},
        {DSI_STATISTICS_METADATA,
         "TABLE_CAT,TABLE_SCHEM,TABLE_NAME,NON_UNIQUE,INDEX_QUALIFIER,INDEX_NAME,TYPE,ORDINAL_POSITION,"
         "COLUMN_NAME,ASC_OR_DESC,CARDINALITY,PAGES,FILTER_CONDITION"},
        {DSI_PROCEDURES_METADATA,
         "PROCEDURE_CAT,PROCEDURE_SCHEM,PROCEDURE_NAME,NUM_INPUT_PARAMS,NUM_OUTPUT_PARAMS,NUM_RESULT_SETS,"
         "REMARKS,PROCEDURE_TYPE"},
        {DSI_PROCEDURE_COLUMNS_METADATA,
         "PROCEDURE_CAT,PROCEDURE_SCHEM,PROCEDURE_NAME,COLUMN_NAME,COLUMN_TYPE,DATA_TYPE,TYPE_NAME,COLUMN_SIZE,"
         "BUFFER_LENGTH,DECIMAL_DIGITS,NUM_PREC_RADIX,NULLABLE,REMARKS,COLUMN_DEF,SQL_DATA_TYPE,"
         "SQL_DATETIME_SUB,CHAR_OCTET_LENGTH,ORDINAL_POSITION,IS_NULLABLE"},
        {DSI_TYPE_INFO_METADATA,
         "TYPE_NAME,DATA_TYPE,COLUMN_SIZE,LITERAL_PREFIX,LITERAL_SUFFIX,CREATE_PARAMS,NULLABLE,CASE_SENSITIVE,"
         "SEARCHABLE,UNSIGNED_ATTRIBUTE,FIXED_PREC_SCALE,AUTO_UNIQUE_VALUE,LOCAL_TYPE_NAME,MINIMUM_SCALE,"
         "MAXIMUM_SCALE,SQL_DATA_TYPE,SQL_DATETIME_SUB,NUM_PREC_RADIX,INTERVAL_PRECISION"},
    };
    for (const auto& [tableId, names] : expected) {
        EXPECT_EQ(ColumnNames(tableId), names) << "table id " << tableId;
        // The set is new for each table id, so a tag may recur in different shapes but not twice
        // within one. A metadata source is asked for a cell by tag alone, so two columns with the
        // same tag could not be told apart.
        std::set<DSIOutputMetadataColumnTag> tags;
        for (const CatalogColumn& column : GetCatalogResultShape(tableId)) {
            // insert() reports false in its second member when the tag is already in the set, and
            // the message then names the second column that uses it.
            EXPECT_TRUE(tags.insert(column.tag).second) << column.name << " of table id " << tableId;
        }
    }
}

TEST(CatalogShapes, OdbcTwoApplicationsSeeTheOldNames)
{
    // Only names differ from the ODBC 3 lists; the number and order of columns stay the same.
    // Renaming depends on the shape, not on the name alone: NUM_PREC_RADIX becomes RADIX for
    // columns but stays as it is for type info, and ORDINAL_POSITION becomes SEQ_IN_INDEX for
    // statistics only.
    const std::pair<DSIMetadataTableID, std::string> expected[] = {
        {DSI_TABLES_METADATA, "TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,TABLE_TYPE,REMARKS"},
        {DSI_TABLE_PRIVILEGES_METADATA,
         "TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,GRANTOR,GRANTEE,PRIVILEGE,IS_GRANTABLE"},
        {DSI_COLUMNS_METADATA,
         "TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,COLUMN_NAME,DATA_TYPE,TYPE_NAME,PRECISION,LENGTH,SCALE,RADIX,"
         "NULLABLE,REMARKS,COLUMN_DEF,SQL_DATA_TYPE,SQL_DATETIME_SUB,CHAR_OCTET_LENGTH,ORDINAL_POSITION,"
         "IS_NULLABLE"},
        {DSI_COLUMN_PRIVILEGES_METADATA,
         "TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,COLUMN_NAME,GRANTOR,GRANTEE,PRIVILEGE,IS_GRANTABLE"},
        {DSI_FOREIGN_KEYS_METADATA,
         "PKTABLE_QUALIFIER,PKTABLE_OWNER,PKTABLE_NAME,PKCOLUMN_NAME,FKTABLE_QUALIFIER,FKTABLE_OWNER,"
         "FKTABLE_NAME,FKCOLUMN_NAME,KEY_SEQ,UPDATE_RULE,DELETE_RULE,FK_NAME,PK_NAME,DEFERRABILITY"},
        {DSI_PRIMARY_KEYS_METADATA, "TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,COLUMN_NAME,KEY_SEQ,PK_NAME"},
        {DSI_SPECIAL_COLUMNS_METADATA, "SCOPE,COLUMN_NAME,DATA_TYPE,TYPE_NAME,PRECISION,LENGTH,SCALE,PSEUDO_COLUMN"},
        {DSI_STATISTICS_METADATA,
         "TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,NON_UNIQUE,INDEX_QUALIFIER,INDEX_NAME,TYPE,SEQ_IN_INDEX,"
         "COLUMN_NAME,COLLATION,CARDINALITY,PAGES,FILTER_CONDITION"},
        {DSI_PROCEDURES_METADATA,
         "PROCEDURE_QUALIFIER,PROCEDURE_OWNER,PROCEDURE_NAME,NUM_INPUT_PARAMS,NUM_OUTPUT_PARAMS,NUM_RESULT_SETS,"
         "REMARKS,PROCEDURE_TYPE"},
        {DSI_PROCEDURE_COLUMNS_METADATA,
         "PROCEDURE_QUALIFIER,PROCEDURE_OWNER,PROCEDURE_NAME,COLUMN_NAME,COLUMN_TYPE,DATA_TYPE,TYPE_NAME,"
         "PRECISION,LENGTH,SCALE,RADIX,NULLABLE,REMARKS,COLUMN_DEF,SQL_DATA_TYPE,SQL_DATETIME_SUB,"
         "CHAR_OCTET_LENGTH,ORDINAL_POSITION,IS_NULLABLE"},
        {DSI_TYPE_INFO_METADATA,
         "TYPE_NAME,DATA_TYPE,PRECISION,LITERAL_PREFIX,LITERAL_SUFFIX,CREATE_PARAMS,NULLABLE,CASE_SENSITIVE,"
         "SEARCHABLE,UNSIGNED_ATTRIBUTE,MONEY,AUTO_INCREMENT,LOCAL_TYPE_NAME,MINIMUM_SCALE,MAXIMUM_SCALE,"
         "SQL_DATA_TYPE,SQL_DATETIME_SUB,NUM_PREC_RADIX,INTERVAL_PRECISION"},
    };
    for (const auto& [tableId, names] : expected) {
        EXPECT_EQ(ColumnNames(tableId, true), names) << "table id " << tableId;
    }
}

TEST(CatalogShapes, NumericColumnsHaveOdbcTypes)
{
    for (const CatalogColumn& column : GetCatalogResultShape(DSI_COLUMNS_METADATA)) {
        std::string name = column.name;
        // Wide text is the default expectation, so a numeric column added to this shape must also
        // be listed below or the test fails. Of the 18 columns, 4 are expected as SQL_INTEGER, 6
        // as SQL_SMALLINT and the other 8 as text.
        std::int16_t expected = SQL_WVARCHAR;
        if (name == "COLUMN_SIZE" || name == "BUFFER_LENGTH" || name == "CHAR_OCTET_LENGTH" ||
            name == "ORDINAL_POSITION") {
            expected = SQL_INTEGER;
        } else if (name == "DATA_TYPE" || name == "DECIMAL_DIGITS" || name == "NUM_PREC_RADIX" ||
                   name == "NULLABLE" || name == "SQL_DATA_TYPE" || name == "SQL_DATETIME_SUB") {
            expected = SQL_SMALLINT;
        }
        EXPECT_EQ(column.sqlType, expected) << name;
    }
}

// Canned catalog rows keyed by tag, as a driver's metadata source serves them.
class CannedSource : public DSIMetadataSource {
public:
    // The restrictions only go on to the base class; the rows are served as given, with no
    // filtering by them.
    CannedSource(const DSIMetadataRestrictions& restrictions, std::vector<std::map<DSIOutputMetadataColumnTag, std::string>> rows)
        : DSIMetadataSource(restrictions), m_rows(std::move(rows))
    {
    }

    void CloseCursor() override { m_closed = true; }
    // Valid only while the cursor is on a row, that is after Move has returned true, because m_row
    // indexes the vector unchecked. The two integer arguments are ignored and the whole value is
    // written in one call.
    bool GetMetadata(DSIOutputMetadataColumnTag tag, SqlData* data, std::int64_t, std::int64_t) override
    {
        auto cell = m_rows[m_row].find(tag);
        // The null flag is written for both outcomes, so a data object reused from an earlier null
        // cell does not stay null. A tag missing from the row's map is how a canned row expresses
        // null.
        data->SetNull(cell == m_rows[m_row].end());
        if (cell != m_rows[m_row].end()) {
            // The byte count is stored with the data because the copy adds no terminator; Cell
            // relies on that length to rebuild the string.
            data->SetLength(static_cast<std::uint32_t>(cell->second.size()));
            std::memcpy(data->GetBuffer(), cell->second.data(), cell->second.size());
        }
        return false;
    }
    // Direction and offset are ignored, and each call steps one row forward. With two rows, m_row
    // goes from -1 to 0 and 1, both true, then to 2, which returns false and leaves no row to
    // read.
    bool Move(DSIDirection, std::int64_t) override { return ++m_row < static_cast<int>(m_rows.size()); }

    bool m_closed = false;

private:
    std::vector<std::map<DSIOutputMetadataColumnTag, std::string>> m_rows;
    // Starts before the first row, so the first Move lands on row 0.
    int m_row = -1;
};

// Supplies only the source of rows; MakeNewMetadataResult comes from the base class and calls back
// into MakeNewMetadataTable, which is the path the tests exercise. Prepare yields no executor, so
// this engine serves catalog results only.
class CannedEngine : public DSIDataEngine {
public:
    explicit CannedEngine(IStatement* statement) : DSIDataEngine(statement) {}

    std::unique_ptr<IQueryExecutor> Prepare(const WString&) override { return nullptr; }
    void SetDirectExecute() override {}
    // Returns the same two rows whatever table id is asked for, and keeps a copy of the
    // restrictions so a test can see what reached the engine. The rows carry no catalog tag, so
    // that column reads as null.
    std::unique_ptr<DSIMetadataSource> MakeNewMetadataTable(DSIMetadataTableID, const DSIMetadataRestrictions& restrictions,
                                                            const WString&, const WString&, bool) override
    {
        m_restrictions = restrictions;
        auto source = std::make_unique<CannedSource>(
            restrictions, std::vector<std::map<DSIOutputMetadataColumnTag, std::string>>{
                              {{DSI_SCHEMA_NAME, "public"}, {DSI_TABLE_NAME, "emp"}, {DSI_TABLE_TYPE, "TABLE"}},
                              {{DSI_SCHEMA_NAME, "public"}, {DSI_TABLE_NAME, "v"}, {DSI_TABLE_TYPE, "VIEW"}}});
        // The raw pointer is taken before ownership leaves with the return value. It does not keep
        // the source alive, so it may be used only while the result built on that source exists.
        m_source = source.get();
        return source;
    }

    DSIMetadataRestrictions m_restrictions;
    CannedSource* m_source = nullptr;
};

// Reads one cell of the current row as text, with columns counted from 0. The data object is
// created from the column's own metadata so its type matches what the result describes. A null
// cell becomes the word NULL, which a cell holding that same text could not be distinguished from.
std::string Cell(IResult& result, std::uint16_t column)
{
    IColumn* described = result.GetSelectColumns()->GetColumn(column);
    std::unique_ptr<SqlData> data = SqlDataFactory().CreateNewSqlData(described->GetMetadata());
    result.RetrieveData(column, data.get(), 0, -1);
    return data->IsNull() ? "NULL" : std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength());
}

// A statement under a connection under an environment, as a data engine has one.
struct StatementChain {
    // Declaration order matters: each member is created from the one above it, and destruction
    // runs in reverse, so the statement goes first and the driver last.
    KitMock::MockDriver driver;
    std::unique_ptr<IEnvironment> environment{driver.CreateEnvironment()};
    std::unique_ptr<IConnection> connection{environment->CreateConnection()};
    std::unique_ptr<IStatement> statement{connection->CreateStatement()};
};

TEST(MetadataResult, ServesTheSourcesRowsInTheFunctionsShape)
{
    StatementChain chain;
    // Declared after the chain, so the engine is destroyed before the statement it was given.
    CannedEngine engine(chain.statement.get());
    // One restriction has a value and the other is a null string; the checks below require the
    // null to arrive as null, neither dropped nor turned into empty text.
    DSIMetadataRestrictions restrictions{{DSI_SCHEMA_NAME, WString("public")}, {DSI_TABLE_NAME, WString()}};
    std::unique_ptr<IResult> result =
        engine.MakeNewMetadataResult(DSI_TABLES_METADATA, restrictions, WString("\\"), WString("\""), false);

    EXPECT_EQ(engine.m_restrictions.at(DSI_SCHEMA_NAME), WString("public"));
    EXPECT_TRUE(engine.m_restrictions.at(DSI_TABLE_NAME).IsNull());
    EXPECT_EQ(result->GetResultType(), DSI_RESULT_SET);
    // An assertion that stops the test, because the next line dereferences column 3, the fourth of
    // the five.
    ASSERT_EQ(result->GetSelectColumns()->GetColumnCount(), 5);
    EXPECT_EQ(result->GetSelectColumns()->GetColumn(3)->GetColumnMetadata().m_name, WString("TABLE_TYPE"));

    std::vector<std::string> rows;
    // Move comes before the first read because the cursor begins ahead of row 0. Each row is
    // flattened to a string such as NULL|public|emp|TABLE, so a single vector comparison covers
    // values, row order and row count.
    while (result->Move(DSI_DIRECTION_NEXT, 0)) {
        rows.push_back(Cell(*result, 0) + "|" + Cell(*result, 1) + "|" + Cell(*result, 2) + "|" + Cell(*result, 3));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"NULL|public|emp|TABLE", "NULL|public|v|VIEW"}));
    // Closing the result must reach the source underneath. The flag is then read through the
    // engine's raw pointer, which needs the result to be still holding its source.
    result->CloseCursor();
    EXPECT_TRUE(engine.m_source->m_closed);
}

TEST(MetadataResult, ColumnNamesFollowTheApplicationsOdbcVersion)
{
    // Only the first element spells out the pair type; the braced ones after it take theirs from
    // it.
    for (const auto& [version, names] : {std::pair<int32_t, const char*>{SQL_OV_ODBC3, "TABLE_CAT,TABLE_SCHEM"},
                                         {SQL_OV_ODBC3_80, "TABLE_CAT,TABLE_SCHEM"},
                                         {SQL_OV_ODBC2, "TABLE_QUALIFIER,TABLE_OWNER"}}) {
        StatementChain chain;
        // The version is set on a fresh environment before the engine and result are made, so each
        // pass builds its columns under its own version and nothing carries over from the previous
        // one.
        chain.environment->SetProperty(DSI_ENV_ODBC_VERSION, AttributeData::MakeNewInt32AttributeData(version));
        CannedEngine engine(chain.statement.get());
        std::unique_ptr<IResult> result =
            engine.MakeNewMetadataResult(DSI_COLUMNS_METADATA, {}, WString("\\"), WString("\""), false);
        IColumns* columns = result->GetSelectColumns();
        // The first two columns are enough here, since both are renamed between ODBC 2 and 3; the
        // full name lists are compared in the CatalogShapes tests.
        EXPECT_EQ(columns->GetColumn(0)->GetColumnMetadata().m_name.GetAsUTF8() + "," +
                      columns->GetColumn(1)->GetColumnMetadata().m_name.GetAsUTF8(),
                  names)
            << "ODBC version " << version;
    }
}

TEST(Results, ListWalksItsResultsAndRowCountsMayBeUnknown)
{
    DSIResults results;
    results.AddResult(std::make_unique<DSISimpleRowCountResult>(DSI_ROW_COUNT_UNKNOWN));
    results.AddResult(std::make_unique<DSISimpleRowCountResult>(3));
    // The first result added is current straight away, without a call to Next.
    ASSERT_NE(results.GetCurrentResult(), nullptr);
    EXPECT_FALSE(results.GetCurrentResult()->HasRowCount());
    // static_cast does no checking; it holds because both results were added above as
    // DSISimpleRowCountResult. Setting a count turns the unknown row count into a known one.
    static_cast<DSISimpleRowCountResult*>(results.GetCurrentResult())->SetRowCount(7);
    EXPECT_EQ(results.GetCurrentResult()->GetRowCount(), 7u);
    EXPECT_TRUE(results.Next());
    EXPECT_EQ(results.GetCurrentResult()->GetRowCount(), 3u);
    // Stepping past the last result returns false and leaves no current result, and a further Next
    // simply returns false again.
    EXPECT_FALSE(results.Next());
    EXPECT_EQ(results.GetCurrentResult(), nullptr);
    EXPECT_FALSE(results.Next());
    // Reset goes back to the first result without recreating it: the count is still the 7 set
    // above, not unknown.
    results.Reset();
    EXPECT_EQ(results.GetCurrentResult()->GetRowCount(), 7u);
}

TEST(Utilities, UtilityFactoryMakesTheKitsFactories)
{
    UtilityFactory utilities;
    auto metadata = utilities.CreateSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(SQL_NUMERIC);
    EXPECT_TRUE(metadata->IsExactNumericType());
    // 38 is the precision a new SQL_NUMERIC metadata object has before anyone sets one.
    EXPECT_EQ(metadata->GetPrecision(), 38);
    EXPECT_TRUE(utilities.CreateSqlDataFactory()->CreateNewSqlData(metadata.get()));
    EXPECT_TRUE(utilities.CreateSqlConverterFactory());
}

}  // namespace
