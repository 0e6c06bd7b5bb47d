/*
 * Answers catalog calls by turning a table id into one SQL text, running it and serving its cells
 * by tag. The constructor drives everything: BuildQueryMap picks a builder from INNER_QUERIES, the
 * builder appends a select and records in m_columnMap which position serves each tag, and the
 * select is wrapped as the derived table "kmd" for AddWhereClause to restrict. Execute then keeps
 * the server's answer in m_result. After that, Move steps through the rows and GetMetadata finds a
 * cell through m_columnMap and converts it. A builder's select list and its Map call must change
 * together, since nothing but their order ties them.
 */
#include "KMetadataSource.h"

#include "DSIEnvPropertyKey.h"
#include "ErrorException.h"
#include "IConnection.h"
#include "IEnvironment.h"
#include "ILogger.h"
#include "IStatement.h"
#include "KConstants.h"
#include "KSettings.h"
#include "KTypeUtilities.h"

#include <sqlext.h>

#include <cstring>
#include <iterator>
#include <string>

namespace Kestova {

namespace {

const char* const COMPONENT = "Kestova";
const char* const CLASS = "KMetadataSource";

using ColumnMap = std::map<Kit::DSIOutputMetadataColumnTag, uint16_t>;

// What shapes the inner queries: the catalog expression and the connection's variants.
struct QueryOptions {
    std::string catalog;  // "null", or the database name as a literal
    // The application declared ODBC 2 behaviour, so date-time types are reported with the older
    // codes.
    bool odbc2;
    // When false, types 1 and 12 are reported as -8 and -9 in Columns and TypeInfo.
    bool columnsAsChar;
    // Changes type codes in Columns and the largest column size in TypeInfo; the other builders
    // ignore it.
    bool jet;
};

// Tags are taken as plain int so the builders can list them compactly; the cast happens here.
// Positions count from 0: in Columns the pair {10, 3} says that tag 10 is served by the fourth
// selected column, column_name. A tag listed twice would keep its last position.
void Map(ColumnMap& map, std::initializer_list<std::pair<int, uint16_t>> entries)
{
    for (const auto& [tag, position] : entries) map[static_cast<Kit::DSIOutputMetadataColumnTag>(tag)] = position;
}

// Writes the name as an SQL literal that can be pasted into a select list. The name a'b becomes
// 'a''b', and a\b becomes E'a\\b'.
std::string QuotedDatabase(const std::string& database)
{
    std::string literal = "'";
    for (char c : database) {
        // An embedded quote is doubled, otherwise it would end the literal early and the rest of
        // the name would be read as SQL.
        if (c == '\'') literal += c;
        literal += c;
    }
    // A backslash reads differently without standard-conforming strings: spell it as E'...'.
    if (database.find('\\') == std::string::npos) return literal + "'";
    std::string escaped = "E'";
    // Starts after the opening quote, because the E' prefix already supplies one. Quotes doubled
    // by the first loop are copied as they are; only backslashes are doubled here.
    for (char c : literal.substr(1)) {
        if (c == '\\') escaped += c;
        escaped += c;
    }
    return escaped + "'";
}

// The ordering belongs to the inner select, as in the other builders: BuildQueryMap adds no ORDER
// BY of its own around the derived table.
void Tables(const QueryOptions& o, std::string& q, ColumnMap& map)
{
    q += "select " + o.catalog +
         " as catalog_name, schema_name, table_name, table_type, remarks from all_tables order by table_type, "
         "catalog_name, schema_name, table_name";
    Map(map, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
}

// A select without a FROM clause gives exactly one row before any restriction: the connection's
// database, or NULL when three-part naming is off.
void CatalogsOnly(const QueryOptions& o, std::string& q, ColumnMap& map)
{
    q += "select " + o.catalog + " as catalog_name";
    Map(map, {{0, 0}});
}

// Tag 1 sits at position 0 here but at position 1 in Tables, because the schema name is the only
// column selected. The server's own k_internal schema is left out.
void SchemasOnly(const QueryOptions&, std::string& q, ColumnMap& map)
{
    q += "select name::varchar as schema_name from k_internal.ks_schemata where name <> 'k_internal' order by "
         "schema_name";
    Map(map, {{1, 0}});
}

// The list is fixed text, so it reads no server table and is the same for every connection. A new
// table type has to be added here by hand.
void TableTypesOnly(const QueryOptions&, std::string& q, ColumnMap& map)
{
    q += "select 'GLOBAL TEMPORARY' as table_type union all select 'LOCAL TEMPORARY' as table_type union all select "
         "'SYSTEM TABLE' as table_type union all select 'TABLE' as table_type union all select 'VIEW' as table_type "
         "order by table_type";
    Map(map, {{3, 0}});
}

// Grants are joined to ks_tables on the object id, so a grant on an object that is not in
// ks_tables gives no row. A privileges value of 65536 still reports NO; 65537 reports YES.
void TablePrivileges(const QueryOptions& o, std::string& q, ColumnMap& map)
{
    q += "select " + o.catalog +
         " as catalog_name, ks_grants.table_schema as schema_name, ks_grants.table_name, ks_grants.grantor, "
         "ks_grants.grantee, ks_grants.privileges_description as privilege, CASE WHEN (ks_grants.privileges <= "
         "65536) THEN 'NO' ELSE 'YES' END as is_grantable from ks_grants, ks_tables where object_id = oid order by "
         "catalog_name, schema_name, table_name, privilege, grantee";
    Map(map, {{0, 0}, {1, 1}, {2, 2}, {11, 3}, {12, 4}, {13, 5}, {14, 6}});
}

// The CASE that reports a type code differently for ODBC 2 (old date-time codes), without
// ColumnsAsChar (wide character types) and for Jet (BIGINT as NUMERIC), or the plain column.
std::string TypeCodeColumn(const QueryOptions& o, const std::string& code, const std::string& alias)
{
    // At least one of the options tested below must add a WHEN, since "CASE ELSE x END" is not
    // valid SQL. Columns checks this before calling.
    std::string text = "CASE ";
    // Tests data_type whichever code column was passed, so both type columns of a date column
    // agree: 91 becomes 9 in data_type and in sql_data_type, 92 becomes 10 and 93 becomes 11.
    if (o.odbc2) text += "WHEN data_type in (91, 92, 93) THEN data_type-82 ";
    if (!o.columnsAsChar)
        text += "WHEN (" + code + " = 1) THEN -8 WHEN (" + code + " = 12) THEN -9 ";
    if (o.jet) text += "WHEN (" + code + " = -5) THEN 2 ";
    return text + "ELSE " + code + " END as " + alias + ", ";
}

// Without columnsAsChar, the names CHAR and VARCHAR come out in upper case however the server
// spells them; other names pass through unchanged. The result has no alias, so the caller adds
// one.
std::string TypeName(const QueryOptions& o, const std::string& column)
{
    if (o.columnsAsChar) return column;
    return "CASE WHEN (UPPER(" + column + ") = 'CHAR') THEN 'CHAR' WHEN (UPPER(" + column +
           ") = 'VARCHAR') THEN 'VARCHAR' ELSE " + column + " END";
}

void Columns(const QueryOptions& o, std::string& q, ColumnMap& map)
{
    q += "select " + o.catalog + " as catalog_name, schema_name, table_name, column_name, ";
    // True exactly when TypeCodeColumn would add at least one WHEN; otherwise the plain columns
    // are selected. A new variant in TypeCodeColumn must be added to this test too.
    const bool recode = o.odbc2 || !o.columnsAsChar || o.jet;
    q += recode ? TypeCodeColumn(o, "data_type", "data_type") : "data_type, ";
    q += o.columnsAsChar ? "data_type_name" : TypeName(o, "data_type_name") + " as data_type_name";
    q += ", column_size, buffer_length, decimal_digits, num_prec_radix, nullable, remarks, column_default as "
         "column_def, ";
    q += recode ? TypeCodeColumn(o, "sql_type_id", "sql_data_type") : "sql_type_id as sql_data_type, ";
    // The ODBC 2 codes 9, 10 and 11 already tell date, time and timestamp apart, so the subcode is
    // cleared for those types.
    q += o.odbc2 ? "CASE WHEN data_type in (91, 92, 93) THEN 0 ELSE sql_datetime_sub END as sql_datetime_sub"
                 : "sql_datetime_sub";
    q += ", char_octet_length, ordinal_position, is_nullable from k_catalog.odbc_columns  order by catalog_name, "
         "schema_name, table_name, ordinal_position ";
    // Positions are particular to each query: remarks, tag 4, is at 11 here, at 4 in Tables and at
    // 6 in Procedures.
    Map(map, {{0, 0}, {1, 1}, {2, 2}, {10, 3}, {15, 4}, {16, 5}, {17, 6}, {18, 7}, {19, 8}, {20, 9},
              {21, 10}, {4, 11}, {22, 12}, {23, 13}, {24, 14}, {25, 15}, {26, 16}, {27, 17}, {72, 18}});
}

// The joins run from grant to table to column, so a table's grant is repeated for each of its
// columns: one grant on a table with three columns gives three rows.
void ColumnPrivileges(const QueryOptions& o, std::string& q, ColumnMap& map)
{
    q += "select " + o.catalog +
         " as catalog_name, ks_grants.table_schema as schema_name, ks_grants.table_name, ks_columns.attname as "
         "column_name, ks_grants.grantor,  ks_grants.grantee, ks_grants.privileges_description as privilege, CASE "
         "WHEN (ks_grants.privileges <= 65536) THEN 'NO' ELSE 'YES' END as is_grantable from ks_grants, ks_tables, "
         "ks_columns where ks_grants.object_id = ks_tables.oid and ks_tables.oid = ks_columns.oid order by "
         "catalog_name, schema_name, table_name, column_name, privilege";
    Map(map, {{0, 0}, {1, 1}, {2, 2}, {10, 3}, {11, 4}, {12, 5}, {13, 6}, {14, 7}});
}

// Gives one row for each column pair of a key, matched by the referenced schema, table and column
// names. Both sides get the same catalog expression, so a key is always reported as lying within
// one database. The update and delete rules and the deferrability are constants, not read from the
// server.
void ForeignKeys(const QueryOptions& o, std::string& q, ColumnMap& map)
{
    q += "select " + o.catalog +
         " as primary_key_catalog_name, primary_keys.table_schema as primary_key_schema_name, "
         "primary_keys.table_name as primary_key_table_name, primary_keys.column_name as primary_key_column_name, " +
         o.catalog +
         " as foreign_key_catalog_name, foreign_keys.table_schema as foreign_key_schema_name, "
         "foreign_keys.table_name as foreign_key_table_name, foreign_keys.column_name as foreign_key_column_name, "
         "primary_keys.ordinal_position as key_seq, 3 as foreign_key_update_rule, 3 as foreign_key_delete_rule, "
         "foreign_keys.constraint_name as foreign_key_name, primary_keys.constraint_name as primary_key_name, " +
         std::to_string(SQL_NOT_DEFERRABLE) +
         " as deferrability from k_catalog.primary_keys join k_catalog.foreign_keys on primary_keys.table_name = "
         "foreign_keys.reference_table_name and primary_keys.table_schema = foreign_keys.reference_table_schema and "
         "primary_keys.column_name = foreign_keys.reference_column_name  order by primary_key_catalog_name, "
         "primary_key_schema_name, primary_key_table_name, key_seq ";
    // The two constraint names come out of tag order: the foreign key's name, tag 41, is at 11 and
    // the primary key's, tag 33, is at 12.
    Map(map, {{29, 0}, {30, 1}, {31, 2}, {32, 3}, {34, 4}, {35, 5}, {36, 6}, {37, 7}, {38, 8}, {39, 9}, {40, 10},
              {41, 11}, {33, 12}, {42, 13}});
}

void PrimaryKeys(const QueryOptions& o, std::string& q, ColumnMap& map)
{
    q += "select " + o.catalog +
         " as primary_key_catalog_name, table_schema as primary_key_schema_name, table_name as "
         "primary_key_table_name, column_name as primary_key_column_name, ordinal_position as key_seq, "
         "constraint_name as primary_key_name from k_catalog.primary_keys order by primary_key_catalog_name, "
         "primary_key_schema_name, primary_key_table_name, key_seq";
    Map(map, {{29, 0}, {30, 1}, {31, 2}, {32, 3}, {38, 4}, {33, 5}});
}

// Offers a table's primary key columns as its row identifier, taking their type details from
// odbc_columns. The catalog, schema and table names are selected last so that the WHERE clause
// around "kmd" has columns to compare; it can name only what the derived table exposes.
void SpecialColumns(const QueryOptions& o, std::string& q, ColumnMap& map)
{
    q += "select 2 as scope, primary_keys.column_name, ";
    q += o.odbc2 ? "CASE WHEN data_type in (91, 92, 93) THEN data_type-82 ELSE data_type END as data_type, "
                 : "data_type, ";
    q += "data_type_name, column_size, buffer_length, decimal_digits, 1 as pseudo_column, " + o.catalog +
         " as catalog_name, primary_keys.table_schema as schema_name, primary_keys.table_name as table_name from "
         "k_catalog.primary_keys join k_catalog.odbc_columns on primary_keys.table_schema = odbc_columns.schema_name "
         "and primary_keys.table_name = odbc_columns.table_name and primary_keys.column_name = "
         "odbc_columns.column_name order by scope";
    Map(map, {{65, 0}, {10, 1}, {15, 2}, {16, 3}, {17, 4}, {18, 5}, {19, 6}, {66, 7}, {0, 8}, {1, 9}, {2, 10}});
}

// The function's definition is served as its remarks, and each row gets procedure type 2.
void Procedures(const QueryOptions& o, std::string& q, ColumnMap& map)
{
    q += "select " + o.catalog +
         " as catalog_name, schema_name, function_name as procedure_name, ''::varchar as num_input_params, "
         "''::varchar as num_output_params, ''::varchar as num_results_sets, function_definition as remarks, 2 as "
         "procedure_type from user_functions order by catalog_name, schema_name, procedure_name ";
    Map(map, {{0, 0}, {1, 1}, {5, 2}, {6, 3}, {7, 4}, {8, 5}, {4, 6}, {9, 7}});
}

void ProcedureColumns(const QueryOptions& o, std::string& q, ColumnMap& map)
{
    q += "select " + o.catalog +
         " as catalog_name, proc_schema as schema_name, proc_name as procedure_name, column_name, column_type, ";
    q += o.odbc2 ? "CASE WHEN data_type in (91, 92, 93) THEN (data_type-82) ELSE data_type END as data_type, "
                 : "data_type, ";
    q += "type_name, column_size, buffer_length, decimal_digits, num_prec_radix, nullable, remarks, column_def, ";
    // In ODBC 2 both type columns of a date-time parameter carry the old code, so data_type 93
    // gives 11 in each and the subcode becomes 0. Otherwise the server's values pass through.
    q += o.odbc2 ? "CASE WHEN data_type in (91, 92, 93) THEN (data_type-82) ELSE sql_data_type END as "
                   "sql_data_type, CASE WHEN data_type in (91, 92, 93) THEN 0 ELSE sql_datetime_sub END as "
                   "sql_datetime_sub, "
                 : "sql_data_type, sql_datetime_sub, ";
    q += "char_octet_length, ordinal_position, is_nullable from k_internal.odbc_procedure_columns order by "
         "catalog_name, schema_name, procedure_name, column_type ";
    Map(map, {{0, 0}, {1, 1}, {5, 2}, {10, 3}, {28, 4}, {15, 5}, {16, 6}, {17, 7}, {18, 8}, {19, 9}, {20, 10},
              {21, 11}, {4, 12}, {22, 13}, {23, 14}, {24, 15}, {25, 16}, {26, 17}, {27, 18}, {71, 19}, {72, 20}});
}

void TypeInfo(const QueryOptions& o, std::string& q, ColumnMap& map)
{
    // The same expression serves as prefix and suffix. E'\'' is a string holding one quote, so
    // quoted types report that on both sides, while type ids outside the list and odbc_type -5, 2
    // or 8 report NULL.
    const std::string literalQuote = "case when type_id not in (5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 114, "
                                     "115, 116, 117) then null when odbc_type in (-5, 2, 8) then null else E'\\'' end";
    q += "select " + TypeName(o, "type_name") + " as data_type_name, CASE ";
    if (!o.columnsAsChar) q += "WHEN (odbc_type = 1) THEN -8 WHEN (odbc_type = 12) THEN -9 ";
    // For a timestamp stored as odbc_type 9 with subtype 93, ODBC 2 reports 93 - 82 = 11 and ODBC
    // 3 reports 93. Interval types, odbc_type 10, report their subtype in both.
    q += o.odbc2 ? "WHEN ( odbc_type = 9) THEN odbc_subtype-82 WHEN (odbc_type = 10) THEN odbc_subtype "
                 : "WHEN ( odbc_subtype != 0 ) THEN odbc_subtype ";
    q += "ELSE odbc_type END as data_type, ";
    q += o.jet ? "CASE WHEN (column_size = 65000 ) THEN 32500 ELSE column_size END as column_size" : "column_size";
    q += ", " + literalQuote + " as literal_prefix, ";
    q += " " + literalQuote + " as literal_suffix, ";
    q += "creation_parameters as create_param, 1 as nullable, 1 as case_sensitive, 3 as searchable, 0 as "
         "unsigned_attribute, 0 as fixed_prec_scale, 0 as auto_unique, ";
    q += TypeName(o, "type_name") + " as local_type_name, min_scale as minimum_scale, max_scale as maximum_scale, ";
    // With both conditions met, neither WHEN below would be added and the CASE would be invalid,
    // so the plain column is selected.
    if (o.columnsAsChar && !o.odbc2) {
        q += "odbc_type as sql_data_type, ";
    } else {
        q += "CASE ";
        if (o.odbc2) q += "WHEN (odbc_type = 9) THEN (odbc_subtype-82) ";
        if (!o.columnsAsChar) q += "WHEN (odbc_type = 1) THEN -8 WHEN (odbc_type = 12) THEN -9 ";
        q += "ELSE odbc_type END as sql_data_type, ";
    }
    // Turns the concise code into its subcode: an interval subtype of 110 gives 10, and for ODBC 3
    // a date-time subtype of 93 gives 3. In ODBC 2 date-time types fall through to 0.
    q += "CASE WHEN (odbc_type = 10) THEN (odbc_subtype-100) ";
    if (!o.odbc2) q += "WHEN (odbc_type = 9) THEN (odbc_subtype-90) ";
    // Sizes of approximate types are decimal digits too, so every numeric type has radix 10.
    q += "ELSE 0 END as sql_datetime_sub, CASE WHEN odbc_type in (-6, -5, 2, 3, 4, 5, 6, 7, 8) THEN 10 END as "
         "num_prec_radix, NULL as interval_precision from k_catalog.types ";
    // ODBC's order: by the type reported, then the closest mapping first (the server numbers a
    // plain type before its variants, such as timestamp before timestamptz).
    q += "order by data_type, type_id ";
    Map(map, {{16, 0}, {15, 1}, {17, 2}, {53, 3}, {54, 4}, {55, 5}, {21, 6}, {56, 7}, {57, 8}, {58, 9}, {59, 10},
              {60, 11}, {61, 12}, {62, 13}, {63, 14}, {23, 15}, {24, 16}, {20, 17}, {64, 18}});
}

// Pairs the one catalog value with each schema name, so without three-part naming the catalog
// column is NULL in every row.
void CatalogsAndSchemas(const QueryOptions& o, std::string& q, ColumnMap& map)
{
    q += "select " + o.catalog +
         " as catalog_name, name::varchar as schema_name from k_internal.ks_schemata where name <> 'k_internal' "
         "order by schema_name";
    Map(map, {{0, 0}, {1, 1}});
}

using InnerQuery = void (*)(const QueryOptions&, std::string&, ColumnMap&);

// Statistics, and row-version columns, which the server's tables do not have: the empty query,
// whose answer has no rows.
bool HasNoRows(Kit::DSIMetadataTableID tableId, const Kit::DSIMetadataRestrictions& restrictions)
{
    // Must be decided before INNER_QUERIES is indexed, because the entry for statistics is a null
    // pointer.
    if (tableId == Kit::DSI_STATISTICS_METADATA) return true;
    // The identifier type arrives as text, so it is compared with the decimal spelling of
    // SQL_ROWVER. Without that restriction the call is answered with the primary key columns.
    const auto identifierType = restrictions.find(Kit::DSI_IDENTIFIER_TYPE);
    return tableId == Kit::DSI_SPECIAL_COLUMNS_METADATA && identifierType != restrictions.end() &&
           identifierType->second == Kit::WString(std::to_string(SQL_ROWVER));
}

// By table id; statistics (10) has no query.
const InnerQuery INNER_QUERIES[] = {Tables,         CatalogsOnly,     SchemasOnly, TableTypesOnly, TablePrivileges,
                                    Columns,        ColumnPrivileges, ForeignKeys, PrimaryKeys,    SpecialColumns,
                                    nullptr,        Procedures,       ProcedureColumns, TypeInfo,  CatalogsAndSchemas};

} // namespace

// The query must be complete before Execute sees it. It stays empty for a table without rows,
// which Execute accepts. An exception from either step leaves the constructor, so no half-built
// source is ever handed out.
KMetadataSource::KMetadataSource(Kit::DSIMetadataTableID tableId, Kit::IStatement* statement,
                                 const Kit::DSIMetadataRestrictions& restrictions, const Kit::WString& escapeChar,
                                 bool filterAsIdentifier)
    : Kit::DSIMetadataSource(restrictions), KBaseResultSet(statement)
{
    m_log->LogFunctionEntrance(COMPONENT, CLASS, CLASS);
    std::string query;
    query.reserve(512);
    BuildQueryMap(tableId, restrictions, escapeChar, filterAsIdentifier, query);
    Execute(query);
}

// An environment without the version property counts as not ODBC 2.
bool KMetadataSource::IsOdbc2Application() const
{
    const Kit::AttributeData* version =
        m_statement->GetParentConnection()->GetParentEnvironment()->GetProperty(Kit::DSI_ENV_ODBC_VERSION);
    return version != nullptr && version->GetInt32Value() == static_cast<int32_t>(SQL_OV_ODBC2);
}

// Fills both query and m_columnMap, which belong together. The checks run in a needed order: first
// the id's range, then the tables without rows, and only then the lookup in INNER_QUERIES.
void KMetadataSource::BuildQueryMap(Kit::DSIMetadataTableID tableId, const Kit::DSIMetadataRestrictions& restrictions,
                                    const Kit::WString& escapeChar, bool filterAsIdentifier, std::string& query)
{
    const int level = m_log->GetLogLevel();
    if (level > Kit::LOG_INFO) m_log->LogDebug(COMPONENT, CLASS, "BuildQueryMap", "MetadataTableID: %d", tableId);
    // Without three-part naming the catalog is the SQL word null, unquoted, so catalog columns
    // hold NULL and not the text "null".
    const QueryOptions options{m_settings->m_threePartNaming ? QuotedDatabase(m_settings->m_database) : "null",
                               IsOdbc2Application(), m_settings->m_columnsAsChar, m_settings->m_isJetClient};
    if (level >= Kit::LOG_INFO) {
        const std::pair<bool, const char*> notes[] = {{options.odbc2, "ODBC Version 2"},
                                                      {filterAsIdentifier, "SQL_ATTR_METADATA_ID is true"},
                                                      {m_settings->m_threePartNaming, "Using three part naming"},
                                                      {options.jet, "Using hack for Microsoft Jet"},
                                                      {options.columnsAsChar, "ColumnsAsChar is on"}};
        for (const auto& [applies, note] : notes) {
            if (applies) m_log->LogInfo(COMPONENT, CLASS, "BuildQueryMap", "%s", note);
        }
    }
    // The id is used directly as an array index below, so it must lie between 0 and 14.
    if (tableId < 0 || tableId >= static_cast<int>(std::size(INNER_QUERIES))) {
        throw Kit::ErrorException(Kit::DIAG_GENERAL_ERROR, K_COMPONENT_ID, Kit::WString("KUnknownMetadataTable"),
                                  {Kit::WString("table " + std::to_string(tableId))});
    }
    // Leaves query and m_columnMap empty.
    if (HasNoRows(tableId, restrictions)) return;
    // The wrapper is needed because each restriction names an output alias such as schema_name,
    // which a WHERE clause at the alias's own level cannot use. Most inner queries also end in
    // ORDER BY, after which no WHERE could follow.
    query += "select * from (";
    INNER_QUERIES[tableId](options, query, m_columnMap);
    query += ") as kmd ";
    // The schema list is returned whole; restrictions passed with that table id are not applied.
    if (tableId != Kit::DSI_SCHEMA_ONLY_METADATA) {
        AddWhereClause(tableId, restrictions, escapeChar, filterAsIdentifier, m_settings->m_threePartNaming, m_log,
                       query);
    }
    if (level >= Kit::LOG_INFO) m_log->LogInfo(COMPONENT, CLASS, "Execute", "out_metadataQuery: %s", query.c_str());
}

void KMetadataSource::Execute(const std::string& query)
{
    m_result = m_settings->m_pgConnection.Execute(query);
    m_result.SetStatement(m_statement);
    const ExecStatusType status = m_result.GetResultStatus();
    const int level = m_log->GetLogLevel();
    // An empty-query status is a success only when the text was left empty on purpose. For a text
    // that was not empty it falls through to the error below.
    if ((status == PGRES_EMPTY_QUERY && query.empty()) || status == PGRES_COMMAND_OK) {
        if (level >= Kit::LOG_INFO)
            m_log->LogInfo(COMPONENT, CLASS, "Execute", "Command ok, status: %s ", m_result.GetCommandStatus());
        return;
    }
    // These statuses carry rows, so the tuple count of the result becomes the size of the current
    // result set.
    if (status == PGRES_TUPLES_OK || status == PGRES_PARTIAL_RESULT || status == PGRES_FINAL_RESULT) {
        m_currentResultSetSize = m_result.GetNumberOfTuples();
        if (level >= Kit::LOG_INFO) {
            m_log->LogInfo(COMPONENT, CLASS, "Execute", "Command status: %s, %d tuples %d fields",
                           m_result.GetCommandStatus(), m_result.GetNumberOfTuples(), m_result.GetNumberOfFields());
        }
        return;
    }
    // The result's own error fields are preferred; the connection's message is the fallback when
    // the result has none.
    const std::string message = m_result.GetResultErrorText(m_settings->m_pgConnection.GetErrorMessage());
    if (level > Kit::LOG_FATAL)
        m_log->LogError(COMPONENT, CLASS, "Execute", "Status: %s: Message: %s", m_result.GetCommandStatus(),
                        message.c_str());
    throw Kit::ErrorException(m_settings->m_pgConnection.FailureState(), K_COMPONENT_ID, K_EXECUTION_ERROR_MSGID(),
                              {Kit::WString(message)});
}

// Replacing the result with an empty one releases the rows. The column map stays, but the query is
// not run again, as it runs only during construction.
void KMetadataSource::CloseCursor()
{
    m_result = KPGResult(nullptr, nullptr);
}

bool KMetadataSource::GetMetadata(Kit::DSIOutputMetadataColumnTag tag, Kit::SqlData* data, std::int64_t offset,
                                  std::int64_t maxSize)
{
    if (m_log->GetLogLevel() > Kit::LOG_INFO) m_log->LogFunctionEntrance(COMPONENT, CLASS, "GetMetadata");
    // Answered before the map is consulted, so an entry for this tag in m_columnMap has no effect.
    // The value is a 16-bit zero, not NULL, and the buffer must have room for its two bytes.
    if (tag == Kit::DSI_USER_DATA_TYPE) {
        const int16_t none = 0;
        std::memcpy(data->GetBuffer(), &none, sizeof none);
        data->SetNull(false);
        return false;
    }
    const auto column = m_columnMap.find(tag);
    // The lookup comes first because column->second may be read only when the tag was found. The
    // row is the one Move last reached.
    if (column != m_columnMap.end() && !m_result.IsCellNull(m_rowItr, column->second)) {
        // The offset and size limit let a long value be fetched in pieces, and Convert's return
        // value is passed on unchanged. The length comes from the result, not from a search for a
        // terminator.
        return KTypeUtilities::Convert(m_result.GetCellValue(m_rowItr, column->second),
                                       static_cast<uint64_t>(m_result.GetCellLength(m_rowItr, column->second)), data,
                                       0, offset, maxSize, m_settings->m_noOutputStringConversion);
    }
    data->SetNull(true);
    return false;
}

// The direction and offset are ignored: each call goes one row forward, whatever the caller asks
// for.
bool KMetadataSource::Move(Kit::DSIDirection, std::int64_t)
{
    return DoMoveToNext();
}

} // namespace Kestova
