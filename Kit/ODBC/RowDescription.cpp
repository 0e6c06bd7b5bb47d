/*
 * Translates the column metadata of a result into descriptor records, which the describing API
 * calls then read. DescribeColumns first tries to reuse an existing description by its stamp, and
 * otherwise fills each record in two steps, type first and names second. Base column names are
 * left out of that pass and fetched singly by DescribeBaseColumnName.
 */
#include "RowDescription.h"

#include "DiagnosticListener.h"
#include "Execution.h"
#include "SqlTypeAttributes.h"

namespace Kit {
namespace {

void DescribeType(DescRecord& record, const SqlTypeMetadata& type) {
  const SqlTypeAttributes attributes = AttributesOf(type);
  record.conciseType = type.GetSqlType();
  record.type = VerboseTypeOf(record.conciseType);
  record.datetimeIntervalCode = SubcodeOf(record.conciseType);
  // For intervals the metadata's length is the precision of the leading field; other types get 0.
  record.datetimeIntervalPrecision =
      type.IsIntervalType() ? static_cast<SQLINTEGER>(type.GetLengthOrIntervalPrecision()) : 0;
  record.length = attributes.columnSize;
  record.precision = attributes.precision;
  record.scale = type.IsExactNumericType() ? type.GetScale() : 0;
  record.octetLength = attributes.octetLength;
  record.displaySize = attributes.displaySize;
  record.numPrecRadix = attributes.numPrecRadix;
  const bool numeric = type.IsIntegerType() || type.IsExactNumericType() || type.IsApproximateNumericType();
  // Types that are not numeric count as unsigned, as ODBC defines the field; only signed numerics
  // give SQL_FALSE.
  record.isUnsigned = !numeric || type.IsUnsigned() ? SQL_TRUE : SQL_FALSE;
  record.fixedPrecScale = SQL_FALSE;
  record.typeName = record.localTypeName = attributes.typeName;
  record.literalPrefix = record.literalSuffix = attributes.literalQuote;
}

void DescribeNames(DescRecord& record, const DSIColumnMetadata& column) {
  record.name = column.m_name.GetAsUTF8();
  record.label = column.m_label.GetAsUTF8();
  record.tableName = record.baseTableName = column.m_tableName.GetAsUTF8();
  record.schemaName = column.m_schemaName.GetAsUTF8();
  record.catalogName = column.m_catalogName.GetAsUTF8();
  record.unnamed = column.m_unnamed ? SQL_UNNAMED : SQL_NAMED;
  // Replaces the standard name set by DescribeType, so this must run after it. An empty name keeps
  // the standard one.
  if (!column.m_typeName.IsEmpty()) record.typeName = record.localTypeName = column.m_typeName.GetAsUTF8();
  // the DSI values are the ODBC ones
  record.nullable = static_cast<SQLSMALLINT>(column.m_nullable);
  record.searchable = static_cast<SQLSMALLINT>(column.m_searchable);
  record.updatable = static_cast<SQLSMALLINT>(column.m_updatable);
  record.caseSensitive = column.m_caseSensitive ? SQL_TRUE : SQL_FALSE;
  record.autoUniqueValue = column.m_autoUnique ? SQL_TRUE : SQL_FALSE;
}

}  // namespace

void DescribeColumns(Descriptor& ird, IColumns* columns) {
  if (columns == nullptr) {
    ird.SetAside();
    return;
  }
  // a re-execution of a prepared statement finds the same columns, unchanged, already described
  const std::uint64_t stamp = columns->GetDescriptionStamp();
  // A stamp of 0 never matches here, so such columns are not taken for the ones already described.
  if (stamp != 0 && ird.DescribedStamp() == stamp) return;
  if (ird.RestoreDescribed(stamp)) return;
  const std::uint16_t count = columns->GetColumnCount();
  ird.ResetRecords(static_cast<SQLSMALLINT>(count));
  for (std::uint16_t i = 0; i < count; ++i) {
    IColumn* column = columns->GetColumn(i);
    // Records count from 1 and columns from 0: column 0 fills record 1.
    DescRecord& record = ird.Record(static_cast<SQLSMALLINT>(i + 1));
    DescribeType(record, *column->GetMetadata());
    DescribeNames(record, column->GetColumnMetadata());
  }
  // Marked last, so that an exception part way through does not put this stamp on half-filled
  // records.
  ird.MarkDescribed(stamp);
}

void DescribeBaseColumnName(StmtHandle& stmt, SQLSMALLINT number, Diagnostics& diag) {
  DescRecord* record = stmt.Ird().FindRecord(number);
  IResult* result = CurrentResult(stmt);
  IColumns* columns = result == nullptr ? nullptr : result->GetSelectColumns();
  // Without a record or select columns the name stays as it is, and no diagnostic is added.
  if (record == nullptr || columns == nullptr) return;
  DiagnosticListener warnings(diag);
  record->baseColumnName = columns->GetBaseColumnName(static_cast<std::uint16_t>(number - 1), warnings).GetAsUTF8();
}

}  // namespace Kit
