// The SQLGetInfo answers every connection declares before it reaches a server. The answers
// that depend on the session (server name, user, version, catalog support, read-only) are set
// when connecting.

#include "KConnection.h"

#include "AttributeData.h"
#include "DSIConnPropertyKey.h"

#include <cstdint>

using namespace Kit;

namespace Kestova {

namespace {

// One text answer. The pointer is not owned, so it has to refer to storage that outlives the
// table, as a string literal does.
struct TextInfo {
    DSIConnPropertyKey key;
    const char* value;
};

// The width and signedness in which a number is handed out. An application reads a SQLGetInfo
// answer into a buffer of a fixed C type, so a row of the wrong kind gives it the wrong number of
// bytes even when the value is right.
enum class Kind { UInt16, UInt32, Int16, UIntNative };

// Every number is held in 32 bits whatever its kind and is narrowed later by MakeNumber, so a
// UInt16 row has to stay within 65535 and an Int16 row within 32767.
struct NumberInfo {
    DSIConnPropertyKey key;
    Kind kind;
    std::uint32_t value;
};

// The quote and escape answers are one character each, since the backslash before them belongs to
// the C++ literal. Every row here becomes a wide string attribute, so an answer that ODBC defines
// as a number belongs in kNumberInfo.
const TextInfo kTextInfo[] = {
    {DSI_ACCESSIBLE_PROCEDURES, "N"},
    {DSI_ACCESSIBLE_TABLES, "N"},
    {DSI_CATALOG_NAME_SUPPORT, "Y"},
    {DSI_CATALOG_NAME_SEPARATOR, "."},
    {DSI_CATALOG_TERM, "catalog"},
    {DSI_COLLATION_SEQ, ""},
    {DSI_COLUMN_ALIAS, "Y"},
    {DSI_DATA_SOURCE_READ_ONLY, "N"},
    {DSI_DBMS_NAME, "Kestova Database"},
    {DSI_DESCRIBE_PARAMETER, "N"},
    {DSI_EXPRESSIONS_IN_ORDERBY, "Y"},
    {DSI_IDENTIFIER_QUOTE_CHAR, "\""},
    {DSI_INTEGRITY, "N"},
    {DSI_LIKE_ESCAPE_CLAUSE, "Y"},
    {DSI_MAX_ROW_SIZE_INCLUDES_LONG, "N"},
    {DSI_MULTIPLE_ACTIVE_TXN, "Y"},
    {DSI_MULT_RESULT_SETS, "Y"},
    {DSI_ORDER_BY_COLUMNS_IN_SELECT, "Y"},
    {DSI_PROCEDURES, "N"},
    {DSI_PROCEDURE_TERM, "function"},
    {DSI_ROW_UPDATES, "N"},
    {DSI_SCHEMA_TERM, "schema"},
    {DSI_SEARCH_PATTERN_ESCAPE, "\\"},
    {DSI_SPECIAL_CHARACTERS, ""},
    {DSI_TABLE_TERM, "table"},
};

// Bit masks, counts and codes share this table. The kind follows the information type and not the
// size of the value: the mask 0xFFFF would fit in 16 bits but is declared as UInt32.
const NumberInfo kNumberInfo[] = {
    {DSI_AGGREGATE_FUNCTIONS, Kind::UInt32, 0x7F},
    {DSI_ALTER_DOMAIN, Kind::UInt32, 0},
    {DSI_ALTER_TABLE, Kind::UInt32, 0xF368},
    {DSI_BATCH_ROW_COUNT, Kind::UInt32, 2},
    {DSI_BATCH_SUPPORT, Kind::UInt32, 3},
    {DSI_BOOKMARK_PERSISTENCE, Kind::UInt32, 0},
    {DSI_CATALOG_LOCATION, Kind::UInt16, 1},
    {DSI_CATALOG_USAGE, Kind::UInt32, 0x15},
    {DSI_CONCAT_NULL_BEHAVIOR, Kind::UInt16, 0},
    {DSI_CONVERT_FUNCTIONS, Kind::UInt32, 3},
    {DSI_CORRELATION_NAME, Kind::UInt16, 2},
    {DSI_CREATE_ASSERTION, Kind::UInt32, 0},
    {DSI_CREATE_CHARACTER_SET, Kind::UInt32, 0},
    {DSI_CREATE_COLLATION, Kind::UInt32, 0},
    {DSI_CREATE_DOMAIN, Kind::UInt32, 0},
    {DSI_CREATE_SCHEMA, Kind::UInt32, 3},
    {DSI_CREATE_TABLE, Kind::UInt32, 0x415},
    {DSI_CREATE_TRANSLATION, Kind::UInt32, 0},
    {DSI_CREATE_VIEW, Kind::UInt32, 1},
    {DSI_CURSOR_COMMIT_BEHAVIOR, Kind::UInt16, 2},
    {DSI_CURSOR_ROLLBACK_BEHAVIOR, Kind::UInt16, 2},
    {DSI_CURSOR_SENSITIVITY, Kind::UIntNative, 2},
    {DSI_DATETIME_LITERALS, Kind::UInt32, 0xFFFF},
    {DSI_DDL_INDEX, Kind::UInt32, 0},
    {DSI_DEFAULT_TXN_ISOLATION, Kind::UInt32, 2},
    {DSI_DROP_ASSERTION, Kind::UInt32, 0},
    {DSI_DROP_CHARACTER_SET, Kind::UInt32, 0},
    {DSI_DROP_COLLATION, Kind::UInt32, 0},
    {DSI_DROP_DOMAIN, Kind::UInt32, 0},
    {DSI_DROP_SCHEMA, Kind::UInt32, 7},
    {DSI_DROP_TABLE, Kind::UInt32, 7},
    {DSI_DROP_TRANSLATION, Kind::UInt32, 0},
    {DSI_DROP_VIEW, Kind::UInt32, 1},
    {DSI_DYNAMIC_CURSOR_ATTRIBUTES1, Kind::UInt32, 0},
    {DSI_DYNAMIC_CURSOR_ATTRIBUTES2, Kind::UInt32, 0},
    {DSI_FORWARD_ONLY_CURSOR_ATTRIBUTES1, Kind::UInt32, 1},
    {DSI_FORWARD_ONLY_CURSOR_ATTRIBUTES2, Kind::UInt32, 0x1001},
    {DSI_GROUP_BY, Kind::UInt16, 2},
    {DSI_IDENTIFIER_CASE, Kind::UInt16, 4},
    {DSI_INDEX_KEYWORDS, Kind::UInt32, 0},
    {DSI_INFO_SCHEMA_VIEWS, Kind::UInt32, 0},
    {DSI_INSERT_STATEMENT, Kind::UInt32, 7},
    {DSI_KEYSET_CURSOR_ATTRIBUTES1, Kind::UInt32, 0x124F},
    {DSI_KEYSET_CURSOR_ATTRIBUTES2, Kind::UInt32, 0x1001},
    {DSI_MAX_ASYNC_CONCURRENT_STATEMENTS, Kind::UInt32, 0},
    {DSI_MAX_BINARY_LITERAL_LEN, Kind::UInt32, 0},
    {DSI_MAX_CATALOG_NAME_LEN, Kind::UInt16, 0},
    {DSI_MAX_CHAR_LITERAL_LEN, Kind::UInt32, 0},
    {DSI_MAX_COLUMNS_IN_GROUP_BY, Kind::UInt16, 0},
    {DSI_MAX_COLUMNS_IN_INDEX, Kind::UInt16, 0},
    {DSI_MAX_COLUMNS_IN_ORDER_BY, Kind::UInt16, 0},
    {DSI_MAX_COLUMNS_IN_SELECT, Kind::UInt16, 0},
    {DSI_MAX_COLUMNS_IN_TABLE, Kind::UInt16, 1600},
    {DSI_MAX_COLUMN_NAME_LEN, Kind::UInt16, 128},
    {DSI_MAX_CONCURRENT_ACTIVITIES, Kind::UInt16, 0},
    {DSI_MAX_CURSOR_NAME_LEN, Kind::UInt16, 0},
    {DSI_MAX_IDENTIFIER_LEN, Kind::UInt16, 128},
    {DSI_MAX_INDEX_SIZE, Kind::UInt32, 0},
    {DSI_MAX_PROCEDURE_NAME_LEN, Kind::UInt16, 128},
    {DSI_MAX_ROW_SIZE, Kind::UInt32, 32000000},
    {DSI_MAX_SCHEMA_NAME_LEN, Kind::UInt16, 128},
    {DSI_MAX_STATEMENT_LEN, Kind::UInt32, 0},
    {DSI_MAX_TABLES_IN_SELECT, Kind::UInt16, 0},
    {DSI_MAX_TABLE_NAME_LEN, Kind::UInt16, 128},
    {DSI_MAX_USER_NAME_LEN, Kind::UInt16, 128},
    {DSI_NON_NULLABLE_COLUMNS, Kind::UInt16, 1},
    {DSI_NULL_COLLATION, Kind::UInt16, 1},
    {DSI_NUMERIC_FUNCTIONS, Kind::UInt32, 0xF5FFFF},
    {DSI_ODBC_SQL_CONFORMANCE, Kind::Int16, 1},
    {DSI_OJ_CAPABILITIES, Kind::UInt32, 0x7F},
    {DSI_PARAM_ARRAY_ROW_COUNTS, Kind::UInt32, 1},
    {DSI_PARAM_ARRAY_SELECTS, Kind::UInt32, 3},
    {DSI_QUOTED_IDENTIFIER_CASE, Kind::UInt16, 4},
    {DSI_SCHEMA_USAGE, Kind::UInt32, 0x15},
    {DSI_SQL92_DATETIME_FUNCTIONS, Kind::UInt32, 7},
    {DSI_SQL92_FOREIGN_KEY_DELETE_RULE, Kind::UInt32, 0},
    {DSI_SQL92_FOREIGN_KEY_UPDATE_RULE, Kind::UInt32, 0},
    {DSI_SQL92_GRANT, Kind::UInt32, 0xD70},
    {DSI_SQL92_NUMERIC_VALUE_FUNCTIONS, Kind::UInt32, 0x2E},
    {DSI_SQL92_PREDICATES, Kind::UInt32, 0x3E87},
    {DSI_SQL92_RELATIONAL_JOIN_OPERATORS, Kind::UInt32, 0x1DA},
    {DSI_SQL92_REVOKE, Kind::UInt32, 0x35B0},
    {DSI_SQL92_ROW_VALUE_CONSTRUCTOR, Kind::UInt32, 3},
    {DSI_SQL92_STRING_FUNCTIONS, Kind::UInt32, 0xFF},
    {DSI_SQL92_VALUE_EXPRESSIONS, Kind::UInt32, 0xF},
    {DSI_SQL_CONFORMANCE, Kind::UInt32, 1},
    {DSI_STATIC_CURSOR_ATTRIBUTES1, Kind::UInt32, 0},
    {DSI_STATIC_CURSOR_ATTRIBUTES2, Kind::UInt32, 0},
    {DSI_STRING_FUNCTIONS, Kind::UInt32, 0x947FDF},
    {DSI_SUBQUERIES, Kind::UInt32, 0x1F},
    {DSI_SYSTEM_FUNCTIONS, Kind::UInt32, 7},
    {DSI_TIMEDATE_ADD_INTERVALS, Kind::UInt32, 0x1FF},
    {DSI_TIMEDATE_DIFF_INTERVALS, Kind::UInt32, 0x1FF},
    {DSI_TIMEDATE_FUNCTIONS, Kind::UInt32, 0x1E7FFF},
    {DSI_TXN_CAPABLE, Kind::UInt16, 3},
    {DSI_TXN_ISOLATION_OPTION, Kind::UInt32, 0xA},
    {DSI_UNION, Kind::UInt32, 3},
};

// Target types of CONVERT, as SQL_CVT_ masks shared by several source types.
const std::uint32_t kToNothing = 0x0;
// 0x400 for BINARY and 0x800 for VARBINARY, with no text target.
const std::uint32_t kToBinary = 0xC00;
// 0x1FF covers CHAR, VARCHAR and the numeric types between them, 0x6000 adds TINYINT and BIGINT,
// and 0xA00000 adds WCHAR and WVARCHAR.
const std::uint32_t kToNumbersAndText = 0xA061FF;
// kToNumbersAndText plus the two interval bits: 0xA061FF + 0x180000 = 0xB861FF.
const std::uint32_t kToNumbersIntervalsAndText = 0xB861FF;
// The previous mask plus 0x39000 for BIT, DATE, TIME and TIMESTAMP. Despite the name, the binary
// and long types are left out.
const std::uint32_t kToEveryType = 0xBBF1FF;

// The answer for one source type, with one bit set for each type it converts to. It needs no kind,
// since these answers are all stored as UInt32.
struct ConversionInfo {
    DSIConnPropertyKey key;
    std::uint32_t targets;
};

// Masks that only one row uses are written in place. Outside the binary rows, each non-zero mask
// contains 0xA00101, the CHAR, VARCHAR, WCHAR and WVARCHAR bits. The BIT row, for example, is
// 0xA00101 + 0x1000: text and BIT itself.
const ConversionInfo kConversionInfo[] = {
    {DSI_CONVERT_BIGINT, kToNumbersIntervalsAndText},
    {DSI_CONVERT_BINARY, kToBinary},
    {DSI_CONVERT_BIT, 0xA01101},
    {DSI_CONVERT_CHAR, kToEveryType},
    {DSI_CONVERT_DATE, 0xA28101},
    {DSI_CONVERT_DECIMAL, kToNumbersAndText},
    {DSI_CONVERT_DOUBLE, kToNumbersAndText},
    {DSI_CONVERT_FLOAT, kToNumbersAndText},
    {DSI_CONVERT_INTEGER, kToNumbersIntervalsAndText},
    {DSI_CONVERT_INTERVAL_DAY_TIME, 0xB16119},
    {DSI_CONVERT_INTERVAL_YEAR_MONTH, 0xA86119},
    {DSI_CONVERT_LONGVARBINARY, kToNothing},
    {DSI_CONVERT_LONGVARCHAR, kToNothing},
    {DSI_CONVERT_NUMERIC, kToNumbersAndText},
    {DSI_CONVERT_REAL, kToNumbersAndText},
    {DSI_CONVERT_SMALLINT, kToNumbersIntervalsAndText},
    {DSI_CONVERT_TIME, 0xB10101},
    {DSI_CONVERT_TIMESTAMP, 0xA38101},
    {DSI_CONVERT_TINYINT, kToNumbersIntervalsAndText},
    {DSI_CONVERT_VARBINARY, kToBinary},
    {DSI_CONVERT_VARCHAR, kToEveryType},
    {DSI_CONVERT_WCHAR, kToEveryType},
    {DSI_CONVERT_WLONGVARCHAR, kToNothing},
    {DSI_CONVERT_WVARCHAR, kToEveryType},
};

AttributeData* MakeNumber(const NumberInfo& info)
{
    switch (info.kind) {
    // The cast drops the high bits silently: 70000 would be declared as 4464.
    case Kind::UInt16: return AttributeData::MakeNewUInt16AttributeData(static_cast<std::uint16_t>(info.value));
    case Kind::Int16: return AttributeData::MakeNewInt16AttributeData(static_cast<std::int16_t>(info.value));
    case Kind::UIntNative: return AttributeData::MakeNewUIntNativeAttributeData(info.value);
    // UInt32 leaves the switch for the return below, so every path returns a value. A kind added
    // to the enum without a case here would also come out as UInt32.
    case Kind::UInt32: break;
    }
    return AttributeData::MakeNewUInt32AttributeData(info.value);
}

} // namespace

// While the connection is under construction, SetProperty passes these values straight to the base
// class. Called after that but without a session, it would park them as pending instead.
void KConnection::SetConnectionPropertyValues()
{
    // SetProperty takes ownership of the pointer, so the attributes are built anew for each
    // connection and only the constant tables are shared.
    for (const TextInfo& info : kTextInfo) {
        SetProperty(info.key, AttributeData::MakeNewWStringAttributeData(WString(info.value)));
    }
    for (const NumberInfo& info : kNumberInfo) {
        SetProperty(info.key, MakeNumber(info));
    }
    for (const ConversionInfo& info : kConversionInfo) {
        SetProperty(info.key, AttributeData::MakeNewUInt32AttributeData(info.targets));
    }
}

} // namespace Kestova
