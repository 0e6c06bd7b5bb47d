// What an execution returned: SQLNumResultCols, SQLDescribeCol, SQLColAttribute (all read
// the implementation row descriptor), SQLRowCount and SQLMoreResults.

#include "ApiCall.h"
#include "ApiText.h"
#include "CancellableCall.h"
#include "Execution.h"
#include "MessageText.h"
#include "OdbcError.h"
#include "RowDescription.h"
#include "StatementStates.h"
#include "ValueOut.h"

using namespace Kit;

namespace {

// Finds the descriptor record of a result column, or throws. The reference points into the
// statement's row descriptor, so it must not outlive a new description of the row.
const DescRecord& ColumnRecord(StmtHandle& stmt, SQLUSMALLINT column) {
  const DescRecord* record = stmt.Ird().FindRecord(static_cast<SQLSMALLINT>(column));
  // Column 0, which ODBC reserves for bookmarks, is refused here even if the descriptor has a
  // record under that number.
  if (column == 0 || record == nullptr) ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index");
  return *record;
}

// Picks the record field that ODBC reports as decimal digits: NUMERIC(10,2) gives its scale, 2,
// and a timestamp with six fractional digits gives its precision, 6. An INTEGER gives 0, although
// its record holds a precision of 10.
SQLSMALLINT DecimalDigits(const DescRecord& record) {
  if (record.conciseType == SQL_NUMERIC || record.conciseType == SQL_DECIMAL) return record.scale;
  // The verbose type is tested, so one comparison covers all datetime types and another all
  // intervals.
  if (record.type == SQL_DATETIME || record.type == SQL_INTERVAL) return record.precision;
  return 0;
}

// Writes a text result for both describing calls. `inChars` tells whether the capacity and the
// reported length count characters (SQLDescribeCol) or bytes (SQLColAttribute); `wide` selects the
// character type of the buffer.
SQLRETURN WriteName(Diagnostics& diag, const std::string& text, void* buffer, SQLLEN capacityBytes,
                    SQLSMALLINT* lengthBytesOrChars, bool wide, bool inChars) {
  if (capacityBytes < 0) ThrowOdbcError(DIAG_INVALID_STR_OR_BUF_LENGTH, "Invalid string or buffer length");
  const OutText out = inChars ? OutText::InChars(buffer, capacityBytes, wide) : OutText(buffer, capacityBytes, wide);
  SQLLEN bytes = 0;
  const bool truncated = out.Write(text, &bytes);
  // The length is stored before truncation is looked at, so the application gets it with
  // SQL_SUCCESS_WITH_INFO as well.
  StoreLength16(lengthBytesOrChars, inChars ? out.ToChars(bytes) : bytes);
  if (!truncated) return SQL_SUCCESS;
  diag.Add(MakeRecord("01004", 0, KitMessageText("String data, right truncated"), -1, -1));
  return SQL_SUCCESS_WITH_INFO;
}

// Shared body of SQLDescribeCol and SQLDescribeColW. The state check comes before the descriptor
// is read, and an invalid column throws before any output is stored.
SQLRETURN DescribeCol(SQLHSTMT handle, SQLUSMALLINT column, void* name, SQLSMALLINT capacity,
                      SQLSMALLINT* nameLength, SQLSMALLINT* dataType, SQLULEN* columnSize,
                      SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable, bool wide) {
  return ApiCall<StmtHandle>(handle, [&](StmtHandle& stmt) -> SQLRETURN {
    CheckStatementState(stmt, StmtFunction::DescribeResult);
    const DescRecord& record = ColumnRecord(stmt, column);
    StoreValue<SQLSMALLINT>(dataType, record.conciseType);
    StoreValue<SQLULEN>(columnSize, record.length);
    StoreValue<SQLSMALLINT>(decimalDigits, DecimalDigits(record));
    StoreValue<SQLSMALLINT>(nullable, record.nullable);
    // The name goes last because its result is the result of the call: a truncated name still
    // leaves the type, size, digits and nullability filled in.
    return WriteName(stmt.Diag(), record.name, name, capacity, nameLength, wide, true);
  });
}

// One answer of SQLColAttribute: a text or a number.
struct ColumnAttribute {
  // Null marks a numeric answer; an empty text is still a text, with a pointer to an empty string.
  const std::string* text = nullptr;
  SQLLEN number = 0;
};

// Maps a field identifier to its value in the record. Texts are returned as pointers into `r`, so
// the answer is valid only as long as the record is unchanged. Some ODBC 2 identifiers share a
// case with their successors, and others need a different value.
ColumnAttribute AttributeOf(const DescRecord& r, SQLUSMALLINT field) {
  switch (field) {
    case SQL_DESC_AUTO_UNIQUE_VALUE: return {nullptr, r.autoUniqueValue};
    case SQL_DESC_BASE_COLUMN_NAME: return {&r.baseColumnName};
    case SQL_DESC_BASE_TABLE_NAME: return {&r.baseTableName};
    case SQL_DESC_CASE_SENSITIVE: return {nullptr, r.caseSensitive};
    case SQL_DESC_CATALOG_NAME: return {&r.catalogName};
    case SQL_DESC_CONCISE_TYPE: return {nullptr, r.conciseType};
    case SQL_DESC_DISPLAY_SIZE: return {nullptr, r.displaySize};
    case SQL_DESC_FIXED_PREC_SCALE: return {nullptr, r.fixedPrecScale};
    case SQL_DESC_LABEL: return {&r.label};
    case SQL_DESC_LENGTH: return {nullptr, static_cast<SQLLEN>(r.length)};
    case SQL_DESC_LITERAL_PREFIX: return {&r.literalPrefix};
    case SQL_DESC_LITERAL_SUFFIX: return {&r.literalSuffix};
    case SQL_DESC_LOCAL_TYPE_NAME: return {&r.localTypeName};
    case SQL_DESC_NAME:
    case SQL_COLUMN_NAME: return {&r.name};
    case SQL_DESC_NULLABLE:
    case SQL_COLUMN_NULLABLE: return {nullptr, r.nullable};
    case SQL_DESC_NUM_PREC_RADIX: return {nullptr, r.numPrecRadix};
    case SQL_DESC_OCTET_LENGTH:
    case SQL_COLUMN_LENGTH: return {nullptr, r.octetLength};
    // The ODBC 3 precision and the ODBC 2 one below differ: for a VARCHAR of length 20 this gives
    // 0 and the other gives 20.
    case SQL_DESC_PRECISION: return {nullptr, r.precision};
    case SQL_COLUMN_PRECISION: return {nullptr, static_cast<SQLLEN>(r.length)};  // ODBC 2: the column size
    case SQL_DESC_SCALE: return {nullptr, r.scale};
    // For a timestamp with six fractional digits this gives 6, while SQL_DESC_SCALE gives 0,
    // because the record's scale is set for exact numerics only.
    case SQL_COLUMN_SCALE: return {nullptr, DecimalDigits(r)};
    case SQL_DESC_SCHEMA_NAME: return {&r.schemaName};
    case SQL_DESC_SEARCHABLE: return {nullptr, r.searchable};
    case SQL_DESC_TABLE_NAME: return {&r.tableName};
    case SQL_DESC_TYPE: return {nullptr, r.type};
    case SQL_DESC_TYPE_NAME: return {&r.typeName};
    case SQL_DESC_UNNAMED: return {nullptr, r.unnamed};
    case SQL_DESC_UNSIGNED: return {nullptr, r.isUnsigned};
    case SQL_DESC_UPDATABLE: return {nullptr, r.updatable};
    default:
      ThrowOdbcError(DIAG_INVALID_DESC_FIELD_ID, "Invalid descriptor field identifier");
  }
}

SQLRETURN ColAttribute(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                       SQLSMALLINT capacity, SQLSMALLINT* length, SQLLEN* number, bool wide) {
  return ApiCall<StmtHandle>(handle, [&](StmtHandle& stmt) -> SQLRETURN {
    CheckStatementState(stmt, StmtFunction::DescribeResult);
    // The count belongs to the whole row, so it is answered before the column number is looked at.
    if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
      StoreValue<SQLLEN>(number, stmt.Ird().Count());
      return SQL_SUCCESS;
    }
    // This name is not filled in when the row is described, so it is fetched on demand, before the
    // record is read below. A number without a record is passed over there and refused by
    // ColumnRecord.
    if (field == SQL_DESC_BASE_COLUMN_NAME)
      DescribeBaseColumnName(stmt, static_cast<SQLSMALLINT>(column), stmt.Diag());
    const ColumnAttribute attribute = AttributeOf(ColumnRecord(stmt, column), field);
    // A numeric field leaves the text buffer and its length untouched, and a text field leaves the
    // number untouched.
    if (attribute.text == nullptr) {
      StoreValue<SQLLEN>(number, attribute.number);
      return SQL_SUCCESS;
    }
    return WriteName(stmt.Diag(), *attribute.text, text, capacity, length, wide, false);
  });
}

}  // namespace

KIT_ODBC_EXPORT SQLRETURN SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount) {
  return ApiCall<StmtHandle>(StatementHandle, [&](StmtHandle& stmt) -> SQLRETURN {
    CheckStatementState(stmt, StmtFunction::DescribeResult);
    // An execution that returned no columns leaves the descriptor empty, which makes the count 0.
    StoreValue<SQLSMALLINT>(ColumnCount, stmt.Ird().Count());
    return SQL_SUCCESS;
  });
}

KIT_ODBC_EXPORT SQLRETURN SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLCHAR* ColumnName,
                                         SQLSMALLINT BufferLength, SQLSMALLINT* NameLength, SQLSMALLINT* DataType,
                                         SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits, SQLSMALLINT* Nullable) {
  return DescribeCol(StatementHandle, ColumnNumber, ColumnName, BufferLength, NameLength, DataType, ColumnSize,
                     DecimalDigits, Nullable, false);
}

// The capacity and the name length count SQLWCHAR characters here, not bytes.
KIT_ODBC_EXPORT SQLRETURN SQLDescribeColW(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLWCHAR* szColName,
                                          SQLSMALLINT cchColNameMax, SQLSMALLINT* pcchColName, SQLSMALLINT* pfSqlType,
                                          SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  return DescribeCol(hstmt, icol, szColName, cchColNameMax, pcchColName, pfSqlType, pcbColDef, pibScale, pfNullable,
                     true);
}

KIT_ODBC_EXPORT SQLRETURN SQLColAttribute(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                                          SQLUSMALLINT FieldIdentifier, SQLPOINTER CharacterAttribute,
                                          SQLSMALLINT BufferLength, SQLSMALLINT* StringLength,
                                          SQLLEN* NumericAttribute) {
  return ColAttribute(StatementHandle, ColumnNumber, FieldIdentifier, CharacterAttribute, BufferLength, StringLength,
                      NumericAttribute, false);
}

// Unlike in SQLDescribeColW, the capacity and the returned length are in bytes.
KIT_ODBC_EXPORT SQLRETURN SQLColAttributeW(SQLHSTMT hstmt, SQLUSMALLINT iCol, SQLUSMALLINT iField,
                                           SQLPOINTER pCharAttr, SQLSMALLINT cbCharAttrMax,
                                           SQLSMALLINT* pcbCharAttr, SQLLEN* pNumAttr) {
  return ColAttribute(hstmt, iCol, iField, pCharAttr, cbCharAttrMax, pcbCharAttr, pNumAttr, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLRowCount(SQLHSTMT StatementHandle, SQLLEN* RowCount) {
  return ApiCall<StmtHandle>(StatementHandle, [&](StmtHandle& stmt) -> SQLRETURN {
    CheckStatementState(stmt, StmtFunction::RowCount);
    IResult* result = CurrentResult(stmt);
    // The order matters: the result pointer is tested before it is used, and the count is read
    // only from a result that says it has one.
    const bool known = result != nullptr && result->HasRowCount() && result->GetRowCount() != DSI_ROW_COUNT_UNKNOWN;
    // An unknown count is reported as -1 with SQL_SUCCESS, not as an error.
    StoreValue<SQLLEN>(RowCount, known ? static_cast<SQLLEN>(result->GetRowCount()) : -1);
    return SQL_SUCCESS;
  });
}

KIT_ODBC_EXPORT SQLRETURN SQLMoreResults(SQLHSTMT hstmt) {
  return ApiCall<StmtHandle>(hstmt, [](StmtHandle& stmt) -> SQLRETURN {
    CheckStatementState(stmt, StmtFunction::MoreResults);
    // Answered before the cancellable part starts, since there is nothing to move to.
    if (HasNoResults(stmt)) return SQL_NO_DATA;
    return RunCancellable(stmt, [&stmt] { return MoveToNextResult(stmt); });
  });
}
