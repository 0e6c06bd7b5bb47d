#pragma once
// The catalog tables a data engine serves, the tags of their result columns and
// the restrictions an application's catalog call puts on them.

#include "WString.h"

#include <cstdint>
#include <map>

namespace Kit {

enum DSIMetadataTableID : int32_t {
    DSI_TABLES_METADATA = 0,
    DSI_CATALOG_ONLY_METADATA = 1,
    DSI_SCHEMA_ONLY_METADATA = 2,
    DSI_TABLETYPE_ONLY_METADATA = 3,
    DSI_TABLE_PRIVILEGES_METADATA = 4,
    DSI_COLUMNS_METADATA = 5,
    DSI_COLUMN_PRIVILEGES_METADATA = 6,
    DSI_FOREIGN_KEYS_METADATA = 7,
    DSI_PRIMARY_KEYS_METADATA = 8,
    DSI_SPECIAL_COLUMNS_METADATA = 9,
    DSI_STATISTICS_METADATA = 10,
    DSI_PROCEDURES_METADATA = 11,
    DSI_PROCEDURE_COLUMNS_METADATA = 12,
    DSI_TYPE_INFO_METADATA = 13,
    DSI_CATALOG_SCHEMA_ONLY_METADATA = 14,
};

// One tag per kind of catalog column; a column keeps its tag in every catalog
// table it appears in (TABLE_NAME is always DSI_TABLE_NAME).
enum DSIOutputMetadataColumnTag : int32_t {
    DSI_CATALOG_NAME = 0,
    DSI_SCHEMA_NAME = 1,
    DSI_TABLE_NAME = 2,
    DSI_TABLE_TYPE = 3,
    DSI_REMARKS = 4,
    DSI_PROCEDURE_NAME = 5,
    DSI_NUM_INPUT_PARAMS = 6,
    DSI_NUM_OUTPUT_PARAMS = 7,
    DSI_NUM_RESULT_SETS = 8,
    DSI_PROCEDURE_TYPE = 9,
    DSI_COLUMN_NAME = 10,
    DSI_GRANTOR = 11,
    DSI_GRANTEE = 12,
    DSI_PRIVILEGE = 13,
    DSI_IS_GRANTABLE = 14,
    DSI_DATA_TYPE = 15,
    DSI_DATA_TYPE_NAME = 16,
    DSI_COLUMN_SIZE = 17,
    DSI_BUFFER_LENGTH = 18,
    DSI_DECIMAL_DIGITS = 19,
    DSI_NUM_PREC_RADIX = 20,
    DSI_COLUMN_NULLABLE = 21,
    DSI_COLUMN_DEF = 22,
    DSI_SQL_DATA_TYPE = 23,
    DSI_SQL_DATETIME_SUB = 24,
    DSI_CHAR_OCTET_LENGTH = 25,
    DSI_ORDINAL_POSITION = 26,
    DSI_IS_NULLABLE = 27,
    DSI_COLUMN_TYPE = 28,
    DSI_PK_CATALOG_NAME = 29,
    DSI_PK_SCHEMA_NAME = 30,
    DSI_PK_TABLE_NAME = 31,
    DSI_PK_COLUMN_NAME = 32,
    DSI_PK_NAME = 33,
    DSI_FK_CATALOG_NAME = 34,
    DSI_FK_SCHEMA_NAME = 35,
    DSI_FK_TABLE_NAME = 36,
    DSI_FK_COLUMN_NAME = 37,
    DSI_KEY_SEQ = 38,
    DSI_UPDATE_RULE = 39,
    DSI_DELETE_RULE = 40,
    DSI_FK_NAME = 41,
    DSI_DEFERRABILITY = 42,
    DSI_NON_UNIQUE = 43,
    DSI_INDEX_QUALIFIER = 44,
    DSI_INDEX_NAME = 45,
    DSI_INDEX_TYPE = 46,
    DSI_ASC_OR_DESC = 47,
    DSI_CARDINALITY = 48,
    DSI_PAGES = 49,
    DSI_FILTER_CONDITION = 50,
    DSI_LITERAL_PREFIX = 53,
    DSI_LITERAL_SUFFIX = 54,
    DSI_CREATE_PARAMS = 55,
    DSI_CASE_SENSITIVE = 56,
    DSI_TYPE_SEARCHABLE = 57,
    DSI_UNSIGNED_ATTRIBUTE = 58,
    DSI_FIXED_PREC_SCALE = 59,
    DSI_AUTO_UNIQUE_VALUE = 60,
    DSI_LOCAL_TYPE_NAME = 61,
    DSI_MINIMUM_SCALE = 62,
    DSI_MAXIMUM_SCALE = 63,
    DSI_INTERVAL_PRECISION = 64,
    DSI_SCOPE = 65,
    DSI_PSEUDO_COLUMN = 66,
    // Columns a driver may serve beyond ODBC's: a reserved one of procedure columns and the
    // user data type of columns and procedure columns.
    DSI_PROCEDURE_COLUMN_RESERVED = 71,
    DSI_USER_DATA_TYPE = 72,
    // No column: SQLSpecialColumns' IdentifierType (SQL_BEST_ROWID or SQL_ROWVER), handed over
    // as a restriction so that the data engine can tell the two requests apart.
    DSI_IDENTIFIER_TYPE = 73,
};

// The arguments of a catalog call, keyed by the tag of the column each one
// restricts. A null string is an argument not given; an empty one is given.
using DSIMetadataRestrictions = std::map<DSIOutputMetadataColumnTag, WString>;

}  // namespace Kit
