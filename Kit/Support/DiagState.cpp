/*
 * Translates between the kit's state numbers and the SQLSTATE codes of ODBC by means of one
 * constant table. Look-ups by number go through FindEntry and fall back to a general error when no
 * row matches, so their callers always get a usable string. The look-up by SQLSTATE scans the same
 * table the other way and reports a miss through its return value instead. Nothing here changes
 * after start-up, so the functions can be called from several threads without a lock.
 */
#include "DiagState.h"

#include <cstring>

namespace Kit {
namespace {

// One row of the table, tying a state number to its strings. The pointers refer to string
// literals, which live as long as the program, so rows own nothing and the strings can be handed
// out without a copy.
struct DiagStateEntry {
    DiagState state;
    // Exactly five characters, the length that FindDiagState compares; a shorter or longer text
    // here would not be matched as a whole.
    const char* sqlState;
    const char* messageKey;
};

// The rows follow the numbers of DiagState, but the row index is not the state number: 32 is not
// assigned, so DIAG_INVALID_DATETIME_FORMAT, number 33, stands at index 32. Look-ups therefore
// compare the state field and never index by it. Each state and each SQLSTATE appears in one row
// only, which makes the order of rows free and both directions unambiguous; a second row with the
// same SQLSTATE would never be reached by FindDiagState.
const DiagStateEntry DIAG_STATES[] = {
    {DIAG_GENERAL_WARNING, "01000", "GeneralWarning"},
    {DIAG_CURSOR_OP_CONFLICT, "01001", "CursorOpConflict"},
    {DIAG_DISCONNECT_ERROR, "01002", "DisconnectError"},
    {DIAG_NULL_ELIM_IN_SET_FUNC, "01003", "NullElimInSetFunc"},
    {DIAG_STR_RIGHT_TRUNC_WARNING, "01004", "StrRightTruncWarning"},
    {DIAG_PRIV_NOT_REVOKED, "01006", "PrivNotRevoked"},
    {DIAG_PRIV_NOT_GRANTED, "01007", "PrivNotGranted"},
    {DIAG_INVALID_CONN_STR_ATTR, "01S00", "InvalidConnStrAttr"},
    {DIAG_ERROR_IN_ROW, "01S01", "ErrorInRow"},
    {DIAG_OPT_VALUE_CHANGED, "01S02", "OptValueChanged"},
    {DIAG_NO_ROWS_UPDATED_OR_DELETED, "01S03", "NoRowsUpdatedOrDeleted"},
    {DIAG_ATTEMPT_FETCH_BEFORE_RESULT, "01S06", "AttemptFetchBeforeResult"},
    {DIAG_FRACTIONAL_TRUNC, "01S07", "FractionalTrunc"},
    {DIAG_ERROR_SAVING_FILE_DSN, "01S08", "ErrorSavingFileDsn"},
    {DIAG_INVALID_KEYWORD, "01S09", "InvalidKeyword"},
    {DIAG_WRONG_NUM_PARAMS, "07001", "WrongNumParams"},
    {DIAG_COUNT_FIELD_INCORRECT, "07002", "CountFieldIncorrect"},
    {DIAG_PREP_STMT_NOT_CURSOR_SPEC, "07005", "PrepStmtNotCursorSpec"},
    {DIAG_RESTRICTED_DATA_TYPE_VIOLATION, "07006", "RestrictedDataTypeViolation"},
    {DIAG_INVALID_DESC_INDEX, "07009", "InvalidDescIndex"},
    {DIAG_INVALID_USE_OF_DEFAULT_PARAM, "07S01", "InvalidUseOfDefaultParam"},
    {DIAG_UNABLE_TO_ESTABLISH_CONN, "08001", "UnableToEstablishConn"},
    {DIAG_CONN_NAME_IN_USE, "08002", "ConnNameInUse"},
    {DIAG_CONN_NOT_OPEN, "08003", "ConnNotOpen"},
    {DIAG_SERVER_REJECTED_CONN, "08004", "ServerRejectedConn"},
    {DIAG_CONN_FAILURE_DURING_TXN, "08007", "ConnFailureDuringTxn"},
    {DIAG_COMM_LINK_FAILURE, "08S01", "CommLinkFailure"},
    {DIAG_INSERT_VALUE_LIST_MISMATCH, "21S01", "InsertValueListMismatch"},
    {DIAG_DEGREE_OF_DERIVED_TABLE_MISMATCH, "21S02", "DegreeOfDerivedTableMismatch"},
    {DIAG_STR_RIGHT_TRUNC_ERROR, "22001", "StrRightTruncError"},
    {DIAG_INDICATOR_VAR_REQUIRED, "22002", "IndicatorVarRequired"},
    {DIAG_NUMERIC_VAL_OUT_OF_RANGE, "22003", "NumericValOutOfRange"},
    {DIAG_INVALID_DATETIME_FORMAT, "22007", "InvalidDatetimeFormat"},
    {DIAG_DATETIME_FIELD_OVERFLOW, "22008", "DatetimeFieldOverflow"},
    {DIAG_DIVISION_BY_ZERO, "22012", "DivisionByZero"},
    {DIAG_INTERVAL_FIELD_OVERFLOW, "22015", "IntervalFieldOverflow"},
    {DIAG_INVALID_CHAR_VAL_FOR_CAST, "22018", "InvalidCharValForCast"},
    {DIAG_INVALID_ESCAPE_CHAR, "22019", "InvalidEscapeChar"},
    {DIAG_INVALID_ESCAPE_SEQ, "22025", "InvalidEscapeSeq"},
    {DIAG_STR_LENGTH_MISMATCH, "22026", "StrLengthMismatch"},
    {DIAG_INTEGRITY_CONSTRAINT_VIOLATION, "23000", "IntegrityConstraintViolation"},
    {DIAG_INVALID_CURSOR_STATE, "24000", "InvalidCursorState"},
    {DIAG_INVALID_TXN_STATE, "25000", "InvalidTxnState"},
    {DIAG_TXN_STATE_UNKNOWN, "25S01", "TxnStateUnknown"},
    {DIAG_TXN_STILL_ACTIVE, "25S02", "TxnStillActive"},
    {DIAG_TXN_ROLLED_BACK, "25S03", "TxnRolledBack"},
    {DIAG_INVALID_AUTH_SPEC, "28000", "InvalidAuthSpec"},
    {DIAG_INVALID_CURSOR_NAME, "34000", "InvalidCursorName"},
    {DIAG_DUPLICATE_CURSOR_NAME, "3C000", "DuplicateCursorName"},
    {DIAG_INVALID_CATALOG_NAME, "3D000", "InvalidCatalogName"},
    {DIAG_INVALID_SCHEMA_NAME, "3F000", "InvalidSchemaName"},
    {DIAG_SERIALIZATION_FAILURE, "40001", "SerializationFailure"},
    {DIAG_INTEGRITY_CONSTRAINT_VIOLATION_TXN, "40002", "IntegrityConstraintViolationTxn"},
    {DIAG_STMT_COMPLETION_UNKNOWN, "40003", "StmtCompletionUnknown"},
    {DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, "42000", "SyntaxErrOrAccessViolation"},
    {DIAG_BASE_TABLE_OR_VIEW_EXISTS, "42S01", "BaseTableOrViewExists"},
    {DIAG_BASE_TABLE_OR_VIEW_NOT_FOUND, "42S02", "BaseTableOrViewNotFound"},
    {DIAG_INDEX_EXISTS, "42S11", "IndexExists"},
    {DIAG_INDEX_NOT_FOUND, "42S12", "IndexNotFound"},
    {DIAG_COLUMN_EXISTS, "42S21", "ColumnExists"},
    {DIAG_COLUMN_NOT_FOUND, "42S22", "ColumnNotFound"},
    {DIAG_WITH_CHECK_OPTION_VIOLATION, "44000", "WithCheckOptionViolation"},
    {DIAG_GENERAL_ERROR, "HY000", "GeneralError"},
    {DIAG_MEM_ALLOC_ERROR, "HY001", "MemAllocError"},
    {DIAG_INVALID_APP_BUFFER_TYPE, "HY003", "InvalidAppBufferType"},
    {DIAG_INVALID_SQL_DATA_TYPE, "HY004", "InvalidSqlDataType"},
    {DIAG_STMT_NOT_PREPARED, "HY007", "StmtNotPrepared"},
    {DIAG_OPERATION_CANCELED, "HY008", "OperationCanceled"},
    {DIAG_INVALID_USE_OF_NULL_PTR, "HY009", "InvalidUseOfNullPtr"},
    {DIAG_FUNC_SEQUENCE_ERROR, "HY010", "FuncSequenceError"},
    {DIAG_ATTR_CANNOT_BE_SET_NOW, "HY011", "AttrCannotBeSetNow"},
    {DIAG_INVALID_TXN_OP_CODE, "HY012", "InvalidTxnOpCode"},
    {DIAG_MEM_MANAGEMENT_ERROR, "HY013", "MemManagementError"},
    {DIAG_LIMIT_ON_HANDLES_EXCEEDED, "HY014", "LimitOnHandlesExceeded"},
    {DIAG_NO_CURSOR_NAME_AVAILABLE, "HY015", "NoCursorNameAvailable"},
    {DIAG_CANNOT_MODIFY_IRD, "HY016", "CannotModifyIrd"},
    {DIAG_INVALID_USE_OF_AUTO_DESC, "HY017", "InvalidUseOfAutoDesc"},
    {DIAG_SERVER_DECLINED_CANCEL, "HY018", "ServerDeclinedCancel"},
    {DIAG_NON_CHAR_BINARY_IN_PIECES, "HY019", "NonCharBinaryInPieces"},
    {DIAG_ATTEMPT_TO_CONCAT_NULL, "HY020", "AttemptToConcatNull"},
    {DIAG_INCONSISTENT_DESC_INFO, "HY021", "InconsistentDescInfo"},
    {DIAG_INVALID_ATTR_VALUE, "HY024", "InvalidAttrValue"},
    {DIAG_INVALID_STR_OR_BUF_LENGTH, "HY090", "InvalidStrOrBufLength"},
    {DIAG_INVALID_DESC_FIELD_ID, "HY091", "InvalidDescFieldId"},
    {DIAG_INVALID_ATTR_OPT_ID, "HY092", "InvalidAttrOptId"},
    {DIAG_FUNC_TYPE_OUT_OF_RANGE, "HY095", "FuncTypeOutOfRange"},
    {DIAG_INVALID_INFO_TYPE, "HY096", "InvalidInfoType"},
    {DIAG_COLUMN_TYPE_OUT_OF_RANGE, "HY097", "ColumnTypeOutOfRange"},
    {DIAG_SCOPE_TYPE_OUT_OF_RANGE, "HY098", "ScopeTypeOutOfRange"},
    {DIAG_NULLABLE_TYPE_OUT_OF_RANGE, "HY099", "NullableTypeOutOfRange"},
    {DIAG_UNIQUENESS_OPT_OUT_OF_RANGE, "HY100", "UniquenessOptOutOfRange"},
    {DIAG_ACCURACY_OPT_OUT_OF_RANGE, "HY101", "AccuracyOptOutOfRange"},
    {DIAG_INVALID_RETRIEVAL_CODE, "HY103", "InvalidRetrievalCode"},
    {DIAG_INVALID_PRECISION_OR_SCALE, "HY104", "InvalidPrecisionOrScale"},
    {DIAG_INVALID_PARAM_TYPE, "HY105", "InvalidParamType"},
    {DIAG_FETCH_TYPE_OUT_OF_RANGE, "HY106", "FetchTypeOutOfRange"},
    {DIAG_ROW_VALUE_OUT_OF_RANGE, "HY107", "RowValueOutOfRange"},
    {DIAG_INVALID_CURSOR_POSITION, "HY109", "InvalidCursorPosition"},
    {DIAG_INVALID_DRIVER_COMPLETION, "HY110", "InvalidDriverCompletion"},
    {DIAG_INVALID_BOOKMARK_VALUE, "HY111", "InvalidBookmarkValue"},
    {DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, "HYC00", "OptionalFeatureNotImplemented"},
    {DIAG_TIMEOUT_EXPIRED, "HYT00", "TimeoutExpired"},
    {DIAG_CONN_TIMEOUT_EXPIRED, "HYT01", "ConnTimeoutExpired"},
    {DIAG_DRIVER_NOT_SUPPORT_FUNC, "IM001", "DriverNotSupportFunc"},
};

// Linear search by number, shared by the functions that start from a state. The result points into
// the constant table, so it stays valid and must not be freed; null means that no row has this
// number, and callers have to test for it before reading a field.
const DiagStateEntry* FindEntry(DiagState state)
{
    for (const DiagStateEntry& entry : DIAG_STATES) {
        if (entry.state == state) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

// The returned text is a literal and belongs to the program, not to the caller. ErrorException
// builds its SQLState from it, so a result that is never null matters there.
const char* GetSqlStateText(DiagState state)
{
    const DiagStateEntry* entry = FindEntry(state);
    // HY000 is the general error of ODBC, the same code that the row of DIAG_GENERAL_ERROR holds,
    // so a number without a row reads as a general error.
    return entry ? entry->sqlState : "HY000";
}

// Writes to state only when a row matches. A caller can therefore set a default first and ignore
// the result, as ErrorException::StateOf does with DIAG_GENERAL_ERROR.
bool FindDiagState(const char* sqlState, DiagState& state)
{
    // strncmp must not be given a null pointer, so null is answered as "not found" before the
    // scan.
    if (sqlState == nullptr) {
        return false;
    }
    for (const DiagStateEntry& entry : DIAG_STATES) {
        // Compares five characters at most, and case counts. "HY010" followed by more text still
        // matches "HY010", while "HY0" matches nothing: its terminator differs from the fourth
        // character of every row, and strncmp stops there without reading past the end of the
        // shorter text.
        if (std::strncmp(entry.sqlState, sqlState, 5) == 0) {
            state = entry.state;
            return true;
        }
    }
    return false;
}

const char* GetDiagStateMessageKey(DiagState state)
{
    const DiagStateEntry* entry = FindEntry(state);
    return entry ? entry->messageKey : "GeneralError";
}

} // namespace Kit
