/*
 * Gives a connection's property map a value for each key in one constant table, so that attributes
 * and SQLGetInfo questions have an answer before the driver sets its own. Each row pairs a key
 * with a kind and either a number or a text. SetConnectionPropertyDefaults walks the rows,
 * MakeValue turns each into a new AttributeData of the type its kind asks for, and the map
 * receives it. This has to run before values specific to the driver are set, as
 * DSIConnection::SetDefaultProperties does, because the rows write to the same keys.
 */
#include "DSIConnectionDefaults.h"

#include "DSIConnPropertyKey.h"

#include <sqlext.h>

#include <cstdint>
#include <string_view>

namespace Kit {
namespace {

// Selects the AttributeData type a row becomes, not how the row is stored: numbers stay uint32_t
// until MakeValue converts them. The kind has to fit the width in which the property is read
// later. DSI_TXN_CAPABLE, for instance, is UInt16 because SQLGetInfo returns that answer in 16
// bits. A new kind needs its own case in MakeValue, or its rows would come out as UInt32 values.
enum class PropertyKind { Text, UInt16, UInt32, Int16, UIntNative };

// One row of the table. The constructor chosen by the third argument fills either number or text
// and leaves the other at 0 or null. MakeValue looks at kind alone to decide which one to read, so
// a Text row must be given a string and a row of another kind a number.
struct PropertyDefault {
    // A key belongs in one row only. Rows are applied from top to bottom, so a repeated key would
    // be set twice and the outcome would hang on the order.
    DSIConnPropertyKey key;
    PropertyKind kind;
    // Some rows depend on each other and have to be changed together. DSI_CONN_TXN_ISOLATION
    // starts as SQL_TXN_READ_COMMITTED, which is 2; DSI_DEFAULT_TXN_ISOLATION holds the same 2,
    // and the mask 0xA in DSI_TXN_ISOLATION_OPTION (8 + 2) includes that bit. Changing the first
    // alone would start connections at a level that differs from the reported default.
    uint32_t number;
    // Not owned: the pointer is kept as it is, so the characters must outlive the table, as string
    // literals do. An empty default is written "", which is a valid pointer to an empty text; null
    // marks a numeric row.
    const char* text;

    // The rows call this with braces, which forbid narrowing, so a negative constant or one beyond
    // 32 bits does not compile. An Int16 default below zero would therefore need an explicit cast
    // to uint32_t, which MakeValue's cast to int16_t turns back into the negative value.
    PropertyDefault(DSIConnPropertyKey k, PropertyKind kd, uint32_t n) : key(k), kind(kd), number(n), text(nullptr) {}
    // a view, so that a literal 0 picks the numeric form; the texts are literals, so data() ends in NUL
    PropertyDefault(DSIConnPropertyKey k, PropertyKind kd, std::string_view t) : key(k), kind(kd), number(0), text(t.data()) {}
};

// SQLGetInfo answers for a generic SQL-92 entry-level data source; drivers override what differs.
const PropertyDefault kDefaults[] = {
    {DSI_ACCESSIBLE_PROCEDURES, PropertyKind::Text, "N"},
    {DSI_ACCESSIBLE_TABLES, PropertyKind::Text, "N"},
    {DSI_AGGREGATE_FUNCTIONS, PropertyKind::UInt32, 0x7F},
    {DSI_ALTER_DOMAIN, PropertyKind::UInt32, 0},
    {DSI_ALTER_TABLE, PropertyKind::UInt32, 0xF368},
    {DSI_BOOKMARK_PERSISTENCE, PropertyKind::UInt32, 0},
    {DSI_CATALOG_LOCATION, PropertyKind::UInt16, 1},
    {DSI_CATALOG_NAME_SUPPORT, PropertyKind::Text, "Y"},
    {DSI_CATALOG_NAME_SEPARATOR, PropertyKind::Text, "."},
    {DSI_CATALOG_TERM, PropertyKind::Text, "catalog"},
    {DSI_CATALOG_USAGE, PropertyKind::UInt32, 0x15},
    {DSI_COLLATION_SEQ, PropertyKind::Text, ""},
    {DSI_COLUMN_ALIAS, PropertyKind::Text, "Y"},
    {DSI_CONCAT_NULL_BEHAVIOR, PropertyKind::UInt16, 0},
    {DSI_CONVERT_FUNCTIONS, PropertyKind::UInt32, 3},
    {DSI_CORRELATION_NAME, PropertyKind::UInt16, 2},
    {DSI_CREATE_ASSERTION, PropertyKind::UInt32, 0},
    {DSI_CREATE_CHARACTER_SET, PropertyKind::UInt32, 0},
    {DSI_CREATE_COLLATION, PropertyKind::UInt32, 0},
    {DSI_CREATE_DOMAIN, PropertyKind::UInt32, 0},
    {DSI_CREATE_SCHEMA, PropertyKind::UInt32, 3},
    {DSI_CREATE_TABLE, PropertyKind::UInt32, 0x415},
    {DSI_CREATE_TRANSLATION, PropertyKind::UInt32, 0},
    {DSI_CREATE_VIEW, PropertyKind::UInt32, 1},
    {DSI_CURSOR_COMMIT_BEHAVIOR, PropertyKind::UInt16, 2},
    {DSI_CURSOR_ROLLBACK_BEHAVIOR, PropertyKind::UInt16, 2},
    {DSI_CURSOR_SENSITIVITY, PropertyKind::UIntNative, 2},
    {DSI_DATA_SOURCE_READ_ONLY, PropertyKind::Text, "N"},
    {DSI_DBMS_NAME, PropertyKind::Text, ""},
    {DSI_DBMS_VER, PropertyKind::Text, "00.00.0000"},
    {DSI_DATETIME_LITERALS, PropertyKind::UInt32, 0xFFFF},
    {DSI_DDL_INDEX, PropertyKind::UInt32, 0},
    {DSI_DEFAULT_TXN_ISOLATION, PropertyKind::UInt32, 2},
    {DSI_DESCRIBE_PARAMETER, PropertyKind::Text, "N"},
    {DSI_DROP_ASSERTION, PropertyKind::UInt32, 0},
    {DSI_DROP_CHARACTER_SET, PropertyKind::UInt32, 0},
    {DSI_DROP_COLLATION, PropertyKind::UInt32, 0},
    {DSI_DROP_DOMAIN, PropertyKind::UInt32, 0},
    {DSI_DROP_SCHEMA, PropertyKind::UInt32, 7},
    {DSI_DROP_TABLE, PropertyKind::UInt32, 7},
    {DSI_DROP_TRANSLATION, PropertyKind::UInt32, 0},
    {DSI_DROP_VIEW, PropertyKind::UInt32, 1},
    {DSI_EXPRESSIONS_IN_ORDERBY, PropertyKind::Text, "Y"},
    {DSI_GROUP_BY, PropertyKind::UInt16, 2},
    {DSI_IDENTIFIER_CASE, PropertyKind::UInt16, 4},
    {DSI_IDENTIFIER_QUOTE_CHAR, PropertyKind::Text, "\""},
    {DSI_INDEX_KEYWORDS, PropertyKind::UInt32, 0},
    {DSI_INSERT_STATEMENT, PropertyKind::UInt32, 7},
    {DSI_INTEGRITY, PropertyKind::Text, "N"},
    {DSI_KEYWORDS, PropertyKind::Text, ""},
    {DSI_LIKE_ESCAPE_CLAUSE, PropertyKind::Text, "Y"},
    {DSI_MAX_ASYNC_CONCURRENT_STATEMENTS, PropertyKind::UInt32, 0},
    {DSI_MAX_BINARY_LITERAL_LEN, PropertyKind::UInt32, 0},
    {DSI_MAX_CATALOG_NAME_LEN, PropertyKind::UInt16, 0},
    {DSI_MAX_CHAR_LITERAL_LEN, PropertyKind::UInt32, 0},
    {DSI_MAX_COLUMN_NAME_LEN, PropertyKind::UInt16, 128},
    {DSI_MAX_COLUMNS_IN_GROUP_BY, PropertyKind::UInt16, 0},
    {DSI_MAX_COLUMNS_IN_INDEX, PropertyKind::UInt16, 0},
    {DSI_MAX_COLUMNS_IN_ORDER_BY, PropertyKind::UInt16, 0},
    {DSI_MAX_COLUMNS_IN_SELECT, PropertyKind::UInt16, 0},
    {DSI_MAX_COLUMNS_IN_TABLE, PropertyKind::UInt16, 0},
    {DSI_MAX_CONCURRENT_ACTIVITIES, PropertyKind::UInt16, 0},
    {DSI_MAX_CURSOR_NAME_LEN, PropertyKind::UInt16, 0},
    {DSI_MAX_IDENTIFIER_LEN, PropertyKind::UInt16, 128},
    {DSI_MAX_INDEX_SIZE, PropertyKind::UInt32, 0},
    {DSI_MAX_PROCEDURE_NAME_LEN, PropertyKind::UInt16, 128},
    {DSI_MAX_ROW_SIZE, PropertyKind::UInt32, 0},
    {DSI_MAX_ROW_SIZE_INCLUDES_LONG, PropertyKind::Text, "N"},
    {DSI_MAX_SCHEMA_NAME_LEN, PropertyKind::UInt16, 128},
    {DSI_MAX_STATEMENT_LEN, PropertyKind::UInt32, 0},
    {DSI_MAX_TABLE_NAME_LEN, PropertyKind::UInt16, 128},
    {DSI_MAX_TABLES_IN_SELECT, PropertyKind::UInt16, 0},
    {DSI_MAX_USER_NAME_LEN, PropertyKind::UInt16, 128},
    {DSI_MULT_RESULT_SETS, PropertyKind::Text, "Y"},
    {DSI_MULTIPLE_ACTIVE_TXN, PropertyKind::Text, "Y"},
    {DSI_NON_NULLABLE_COLUMNS, PropertyKind::UInt16, 1},
    {DSI_NULL_COLLATION, PropertyKind::UInt16, 1},
    {DSI_NUMERIC_FUNCTIONS, PropertyKind::UInt32, 0xF5FFFF},
    {DSI_ODBC_SQL_CONFORMANCE, PropertyKind::Int16, 1},
    {DSI_OJ_CAPABILITIES, PropertyKind::UInt32, 0x7F},
    {DSI_ORDER_BY_COLUMNS_IN_SELECT, PropertyKind::Text, "Y"},
    {DSI_OUTER_JOINS, PropertyKind::Text, "Y"},
    {DSI_PARAM_ARRAY_ROW_COUNTS, PropertyKind::UInt32, 1},
    {DSI_PROCEDURE_TERM, PropertyKind::Text, "procedure"},
    {DSI_PROCEDURES, PropertyKind::Text, "N"},
    {DSI_QUOTED_IDENTIFIER_CASE, PropertyKind::UInt16, 4},
    {DSI_SCHEMA_TERM, PropertyKind::Text, "schema"},
    {DSI_SCHEMA_USAGE, PropertyKind::UInt32, 0x15},
    {DSI_SERVER_NAME, PropertyKind::Text, ""},
    {DSI_SPECIAL_CHARACTERS, PropertyKind::Text, ""},
    {DSI_SQL_CONFORMANCE, PropertyKind::UInt32, 1},
    {DSI_STRING_FUNCTIONS, PropertyKind::UInt32, 0x947FDF},
    {DSI_SUBQUERIES, PropertyKind::UInt32, 0x1F},
    {DSI_CONVERT_BIGINT, PropertyKind::UInt32, 0xB861FF},
    {DSI_CONVERT_BINARY, PropertyKind::UInt32, 0xC00},
    {DSI_CONVERT_BIT, PropertyKind::UInt32, 0xA01101},
    {DSI_CONVERT_CHAR, PropertyKind::UInt32, 0xBBF1FF},
    {DSI_CONVERT_GUID, PropertyKind::UInt32, 0},
    {DSI_CONVERT_DATE, PropertyKind::UInt32, 0xA28101},
    {DSI_CONVERT_DECIMAL, PropertyKind::UInt32, 0xA061FF},
    {DSI_CONVERT_DOUBLE, PropertyKind::UInt32, 0xA061FF},
    {DSI_CONVERT_FLOAT, PropertyKind::UInt32, 0xA061FF},
    {DSI_CONVERT_INTEGER, PropertyKind::UInt32, 0xB861FF},
    {DSI_CONVERT_INTERVAL_YEAR_MONTH, PropertyKind::UInt32, 0xA86119},
    {DSI_CONVERT_INTERVAL_DAY_TIME, PropertyKind::UInt32, 0xB16119},
    {DSI_CONVERT_LONGVARBINARY, PropertyKind::UInt32, 0x0},
    {DSI_CONVERT_LONGVARCHAR, PropertyKind::UInt32, 0x0},
    {DSI_CONVERT_NUMERIC, PropertyKind::UInt32, 0xA061FF},
    {DSI_CONVERT_REAL, PropertyKind::UInt32, 0xA061FF},
    {DSI_CONVERT_SMALLINT, PropertyKind::UInt32, 0xB861FF},
    {DSI_CONVERT_TIME, PropertyKind::UInt32, 0xB10101},
    {DSI_CONVERT_TIMESTAMP, PropertyKind::UInt32, 0xA38101},
    {DSI_CONVERT_TINYINT, PropertyKind::UInt32, 0xB861FF},
    {DSI_CONVERT_VARBINARY, PropertyKind::UInt32, 0xC00},
    {DSI_CONVERT_VARCHAR, PropertyKind::UInt32, 0xBBF1FF},
    {DSI_CONVERT_WCHAR, PropertyKind::UInt32, 0xBBF1FF},
    {DSI_CONVERT_WLONGVARCHAR, PropertyKind::UInt32, 0x0},
    {DSI_CONVERT_WVARCHAR, PropertyKind::UInt32, 0xBBF1FF},
    {DSI_SYSTEM_FUNCTIONS, PropertyKind::UInt32, 7},
    {DSI_TABLE_TERM, PropertyKind::Text, "table"},
    {DSI_TIMEDATE_ADD_INTERVALS, PropertyKind::UInt32, 0x1FF},
    {DSI_TIMEDATE_DIFF_INTERVALS, PropertyKind::UInt32, 0x1FF},
    {DSI_TIMEDATE_FUNCTIONS, PropertyKind::UInt32, 0x1E7FFF},
    {DSI_TXN_CAPABLE, PropertyKind::UInt16, 3},
    {DSI_TXN_ISOLATION_OPTION, PropertyKind::UInt32, 0xA},
    {DSI_UNION, PropertyKind::UInt32, 3},
    {DSI_USER_NAME, PropertyKind::Text, ""},
    {DSI_BATCH_ROW_COUNT, PropertyKind::UInt32, 2},
    {DSI_BATCH_SUPPORT, PropertyKind::UInt32, 3},
    {DSI_DYNAMIC_CURSOR_ATTRIBUTES1, PropertyKind::UInt32, 0},
    {DSI_DYNAMIC_CURSOR_ATTRIBUTES2, PropertyKind::UInt32, 0},
    {DSI_FORWARD_ONLY_CURSOR_ATTRIBUTES1, PropertyKind::UInt32, 1},
    {DSI_FORWARD_ONLY_CURSOR_ATTRIBUTES2, PropertyKind::UInt32, 0x1001},
    {DSI_INFO_SCHEMA_VIEWS, PropertyKind::UInt32, 0},
    {DSI_KEYSET_CURSOR_ATTRIBUTES1, PropertyKind::UInt32, 0x124F},
    {DSI_KEYSET_CURSOR_ATTRIBUTES2, PropertyKind::UInt32, 0x1001},
    {DSI_PARAM_ARRAY_SELECTS, PropertyKind::UInt32, 3},
    {DSI_ROW_UPDATES, PropertyKind::Text, "N"},
    {DSI_SEARCH_PATTERN_ESCAPE, PropertyKind::Text, "\\"},
    {DSI_STATIC_CURSOR_ATTRIBUTES1, PropertyKind::UInt32, 0},
    {DSI_STATIC_CURSOR_ATTRIBUTES2, PropertyKind::UInt32, 0},
    {DSI_SQL92_DATETIME_FUNCTIONS, PropertyKind::UInt32, 7},
    {DSI_SQL92_FOREIGN_KEY_DELETE_RULE, PropertyKind::UInt32, 0},
    {DSI_SQL92_FOREIGN_KEY_UPDATE_RULE, PropertyKind::UInt32, 0},
    {DSI_SQL92_NUMERIC_VALUE_FUNCTIONS, PropertyKind::UInt32, 0x2E},
    {DSI_SQL92_PREDICATES, PropertyKind::UInt32, 0x3E87},
    {DSI_SQL92_GRANT, PropertyKind::UInt32, 0xD70},
    {DSI_SQL92_RELATIONAL_JOIN_OPERATORS, PropertyKind::UInt32, 0x1DA},
    {DSI_SQL92_REVOKE, PropertyKind::UInt32, 0x35B0},
    {DSI_SQL92_ROW_VALUE_CONSTRUCTOR, PropertyKind::UInt32, 3},
    {DSI_SQL92_STRING_FUNCTIONS, PropertyKind::UInt32, 0xFF},
    {DSI_SQL92_VALUE_EXPRESSIONS, PropertyKind::UInt32, 0xF},
    {DSI_DRIVER_NAME, PropertyKind::Text, ""},
    {DSI_DRIVER_VER, PropertyKind::Text, ""},
    {DSI_CONN_ACCESS_MODE, PropertyKind::UInt32, SQL_MODE_READ_WRITE},
    {DSI_CONN_ASYNC_ENABLE, PropertyKind::UIntNative, SQL_ASYNC_ENABLE_OFF},
    {DSI_CONN_AUTO_IPD, PropertyKind::UInt32, SQL_FALSE},
    {DSI_CONN_AUTOCOMMIT, PropertyKind::UInt32, SQL_AUTOCOMMIT_ON},
    {DSI_CONN_CONNECTION_DEAD, PropertyKind::UInt32, SQL_CD_TRUE},
    {DSI_CONN_CONNECTION_TIMEOUT, PropertyKind::UInt32, 0},
    {DSI_CONN_CURRENT_CATALOG, PropertyKind::Text, ""},
    {DSI_CONN_LOGIN_TIMEOUT, PropertyKind::UInt32, 0},
    {DSI_CONN_METADATA_ID, PropertyKind::UInt32, SQL_FALSE},
    {DSI_CONN_PACKET_SIZE, PropertyKind::UInt32, 0},
    {DSI_CONN_TXN_ISOLATION, PropertyKind::UInt32, SQL_TXN_READ_COMMITTED},
};

// Allocates a new value on each call, so no two connections share one, and the caller must pass it
// on to an owner. For example, {DSI_CATALOG_TERM, Text, "catalog"} becomes a WString value built
// from text, while {DSI_TXN_CAPABLE, UInt16, 3} ignores text and becomes a 16-bit 3.
AttributeData* MakeValue(const PropertyDefault& entry)
{
    switch (entry.kind) {
    case PropertyKind::Text:
        return AttributeData::MakeNewWStringAttributeData(WString(entry.text));
    case PropertyKind::UInt16:
        // The cast keeps the low 16 bits, so a UInt16 row must stay at or below 65535; 128 passes
        // unchanged, but 65536 would become 0.
        return AttributeData::MakeNewUInt16AttributeData(static_cast<uint16_t>(entry.number));
    case PropertyKind::Int16:
        return AttributeData::MakeNewInt16AttributeData(static_cast<int16_t>(entry.number));
    case PropertyKind::UIntNative:
        // Passed without a cast, so the factory's parameter decides the final width. The table can
        // still supply no more than 32 bits for such a property.
        return AttributeData::MakeNewUIntNativeAttributeData(entry.number);
    case PropertyKind::UInt32:
        // Leaves the switch for the shared return below, which also gives the function a result on
        // every path.
        break;
    }
    return AttributeData::MakeNewUInt32AttributeData(entry.number);
}

} // namespace

// Adds a row's value for each key in the table and leaves other keys alone. The rows include
// states as well as capabilities: DSI_CONN_CONNECTION_DEAD starts as SQL_CD_TRUE, so a connection
// reads as dead until that property is set, and DSI_CONN_AUTOCOMMIT starts as on.
void SetConnectionPropertyDefaults(DSIPropertyMap& map)
{
    // The map takes over each new value, so nothing is freed here.
    for (const PropertyDefault& entry : kDefaults)
        map.Set(entry.key, MakeValue(entry));
}

} // namespace Kit
