#pragma once

#include <cstdint>
#include <string>

namespace Kit {

// The kit's diagnostic states: each number stands for one SQLSTATE of the ODBC standard.
// The numbers are stable; code elsewhere compares against them.
enum DiagState : int32_t {
    DIAG_GENERAL_WARNING = 0,                 // 01000
    DIAG_CURSOR_OP_CONFLICT = 1,              // 01001
    DIAG_DISCONNECT_ERROR = 2,                // 01002
    DIAG_NULL_ELIM_IN_SET_FUNC = 3,           // 01003
    DIAG_STR_RIGHT_TRUNC_WARNING = 4,         // 01004
    DIAG_PRIV_NOT_REVOKED = 5,                // 01006
    DIAG_PRIV_NOT_GRANTED = 6,                // 01007
    DIAG_INVALID_CONN_STR_ATTR = 7,           // 01S00
    DIAG_ERROR_IN_ROW = 8,                    // 01S01
    DIAG_OPT_VALUE_CHANGED = 9,               // 01S02
    DIAG_NO_ROWS_UPDATED_OR_DELETED = 10,     // 01S03
    DIAG_ATTEMPT_FETCH_BEFORE_RESULT = 11,    // 01S06
    DIAG_FRACTIONAL_TRUNC = 12,               // 01S07
    DIAG_ERROR_SAVING_FILE_DSN = 13,          // 01S08
    DIAG_INVALID_KEYWORD = 14,                // 01S09
    DIAG_WRONG_NUM_PARAMS = 15,               // 07001
    DIAG_COUNT_FIELD_INCORRECT = 16,          // 07002
    DIAG_PREP_STMT_NOT_CURSOR_SPEC = 17,      // 07005
    DIAG_RESTRICTED_DATA_TYPE_VIOLATION = 18, // 07006
    DIAG_INVALID_DESC_INDEX = 19,             // 07009
    DIAG_INVALID_USE_OF_DEFAULT_PARAM = 20,   // 07S01
    DIAG_UNABLE_TO_ESTABLISH_CONN = 21,       // 08001
    DIAG_CONN_NAME_IN_USE = 22,               // 08002
    DIAG_CONN_NOT_OPEN = 23,                  // 08003
    DIAG_SERVER_REJECTED_CONN = 24,           // 08004
    DIAG_CONN_FAILURE_DURING_TXN = 25,        // 08007
    DIAG_COMM_LINK_FAILURE = 26,              // 08S01
    DIAG_INSERT_VALUE_LIST_MISMATCH = 27,     // 21S01
    DIAG_DEGREE_OF_DERIVED_TABLE_MISMATCH = 28, // 21S02
    DIAG_STR_RIGHT_TRUNC_ERROR = 29,          // 22001
    DIAG_INDICATOR_VAR_REQUIRED = 30,         // 22002
    DIAG_NUMERIC_VAL_OUT_OF_RANGE = 31,       // 22003
    // 32 is not assigned.
    DIAG_INVALID_DATETIME_FORMAT = 33,        // 22007
    DIAG_DATETIME_FIELD_OVERFLOW = 34,        // 22008
    DIAG_DIVISION_BY_ZERO = 35,               // 22012
    DIAG_INTERVAL_FIELD_OVERFLOW = 36,        // 22015
    DIAG_INVALID_CHAR_VAL_FOR_CAST = 37,      // 22018
    DIAG_INVALID_ESCAPE_CHAR = 38,            // 22019
    DIAG_INVALID_ESCAPE_SEQ = 39,             // 22025
    DIAG_STR_LENGTH_MISMATCH = 40,            // 22026
    DIAG_INTEGRITY_CONSTRAINT_VIOLATION = 41, // 23000
    DIAG_INVALID_CURSOR_STATE = 42,           // 24000
    DIAG_INVALID_TXN_STATE = 43,              // 25000
    DIAG_TXN_STATE_UNKNOWN = 44,              // 25S01
    DIAG_TXN_STILL_ACTIVE = 45,               // 25S02
    DIAG_TXN_ROLLED_BACK = 46,                // 25S03
    DIAG_INVALID_AUTH_SPEC = 47,              // 28000
    DIAG_INVALID_CURSOR_NAME = 48,            // 34000
    DIAG_DUPLICATE_CURSOR_NAME = 49,          // 3C000
    DIAG_INVALID_CATALOG_NAME = 50,           // 3D000
    DIAG_INVALID_SCHEMA_NAME = 51,            // 3F000
    DIAG_SERIALIZATION_FAILURE = 52,          // 40001
    DIAG_INTEGRITY_CONSTRAINT_VIOLATION_TXN = 53, // 40002
    DIAG_STMT_COMPLETION_UNKNOWN = 54,        // 40003
    DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION = 55, // 42000
    DIAG_BASE_TABLE_OR_VIEW_EXISTS = 56,      // 42S01
    DIAG_BASE_TABLE_OR_VIEW_NOT_FOUND = 57,   // 42S02
    DIAG_INDEX_EXISTS = 58,                   // 42S11
    DIAG_INDEX_NOT_FOUND = 59,                // 42S12
    DIAG_COLUMN_EXISTS = 60,                  // 42S21
    DIAG_COLUMN_NOT_FOUND = 61,               // 42S22
    DIAG_WITH_CHECK_OPTION_VIOLATION = 62,    // 44000
    DIAG_GENERAL_ERROR = 63,                  // HY000
    DIAG_MEM_ALLOC_ERROR = 64,                // HY001
    DIAG_INVALID_APP_BUFFER_TYPE = 65,        // HY003
    DIAG_INVALID_SQL_DATA_TYPE = 66,          // HY004
    DIAG_STMT_NOT_PREPARED = 67,              // HY007
    DIAG_OPERATION_CANCELED = 68,             // HY008
    DIAG_INVALID_USE_OF_NULL_PTR = 69,        // HY009
    DIAG_FUNC_SEQUENCE_ERROR = 70,            // HY010
    DIAG_ATTR_CANNOT_BE_SET_NOW = 71,         // HY011
    DIAG_INVALID_TXN_OP_CODE = 72,            // HY012
    DIAG_MEM_MANAGEMENT_ERROR = 73,           // HY013
    DIAG_LIMIT_ON_HANDLES_EXCEEDED = 74,      // HY014
    DIAG_NO_CURSOR_NAME_AVAILABLE = 75,       // HY015
    DIAG_CANNOT_MODIFY_IRD = 76,              // HY016
    DIAG_INVALID_USE_OF_AUTO_DESC = 77,       // HY017
    DIAG_SERVER_DECLINED_CANCEL = 78,         // HY018
    DIAG_NON_CHAR_BINARY_IN_PIECES = 79,      // HY019
    DIAG_ATTEMPT_TO_CONCAT_NULL = 80,         // HY020
    DIAG_INCONSISTENT_DESC_INFO = 81,         // HY021
    DIAG_INVALID_ATTR_VALUE = 82,             // HY024
    DIAG_INVALID_STR_OR_BUF_LENGTH = 83,      // HY090
    DIAG_INVALID_DESC_FIELD_ID = 84,          // HY091
    DIAG_INVALID_ATTR_OPT_ID = 85,            // HY092
    DIAG_FUNC_TYPE_OUT_OF_RANGE = 86,         // HY095
    DIAG_INVALID_INFO_TYPE = 87,              // HY096
    DIAG_COLUMN_TYPE_OUT_OF_RANGE = 88,       // HY097
    DIAG_SCOPE_TYPE_OUT_OF_RANGE = 89,        // HY098
    DIAG_NULLABLE_TYPE_OUT_OF_RANGE = 90,     // HY099
    DIAG_UNIQUENESS_OPT_OUT_OF_RANGE = 91,    // HY100
    DIAG_ACCURACY_OPT_OUT_OF_RANGE = 92,      // HY101
    DIAG_INVALID_RETRIEVAL_CODE = 93,         // HY103
    DIAG_INVALID_PRECISION_OR_SCALE = 94,     // HY104
    DIAG_INVALID_PARAM_TYPE = 95,             // HY105
    DIAG_FETCH_TYPE_OUT_OF_RANGE = 96,        // HY106
    DIAG_ROW_VALUE_OUT_OF_RANGE = 97,         // HY107
    DIAG_INVALID_CURSOR_POSITION = 98,        // HY109
    DIAG_INVALID_DRIVER_COMPLETION = 99,      // HY110
    DIAG_INVALID_BOOKMARK_VALUE = 100,        // HY111
    DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED = 101, // HYC00
    DIAG_TIMEOUT_EXPIRED = 102,               // HYT00
    DIAG_CONN_TIMEOUT_EXPIRED = 103,          // HYT01
    DIAG_DRIVER_NOT_SUPPORT_FUNC = 104,       // IM001
    DIAG_DATA_SOURCE_NOT_FOUND = 105          // IM002
};

// The five-character SQLSTATE of a state; "HY000" for a number outside the enumeration.
const char* GetSqlStateText(DiagState state);

// The state whose SQLSTATE is the first five characters of the text; false when none is.
bool FindDiagState(const char* sqlState, DiagState& state);

// The key of the state's standard ODBC text in the kit's own message file: "SqlState" followed
// by the SQLSTATE, for example "SqlStateHY010".
std::string GetDiagStateMessageKey(DiagState state);

} // namespace Kit
