#include "Cursor.h"

#include "DSIDriverSingleton.h"
#include "ErrorRecords.h"
#include "MessageText.h"
#include "OdbcError.h"
#include "UtilityFactory.h"
#include "ValueOut.h"

namespace Kit {
namespace {

void PostConversion(Diagnostics& diag, const ConversionResult& result, SQLLEN row, SQLUSMALLINT column) {
  diag.Add(MakeRecord(result.GetSqlState(), 0, KitMessageText(result.GetMessage()), row, column));
}

void PostIndicatorRequired(Diagnostics& diag, SQLLEN row, SQLUSMALLINT column) {
  diag.Add(MakeRecord("22002", 0, KitMessageText("Indicator variable required but not supplied"), row, column));
}

}  // namespace

Cursor::Cursor() = default;
Cursor::~Cursor() = default;

void Cursor::Open(IResult& result) {
  if (!m_converters) {
    UtilityFactory* factories = DSIDriverSingleton::GetUtilityFactory();
    m_converters = factories->CreateSqlConverterFactory();
    m_values = factories->CreateSqlDataFactory();
  }
  IColumns* columns = result.GetSelectColumns();
  const std::uint64_t stamp = columns == nullptr ? 0 : columns->GetDescriptionStamp();
  // The same column list, unchanged (a prepared statement run again): its values and their
  // converters still fit.
  if (stamp == 0 || stamp != m_columnsStamp) {
    m_columnsStamp = 0;
    m_columns.clear();
    const std::uint16_t count = columns == nullptr ? 0 : columns->GetColumnCount();
    m_columns.resize(count);
    for (std::uint16_t i = 0; i < count; ++i) {
      m_columns[i].value = m_values->CreateNewSqlData(columns->GetColumn(i)->GetMetadata());
      if (!m_columns[i].value) ThrowOdbcError(DIAG_GENERAL_ERROR, "The driver described a column of an unknown type");
    }
    m_columnsStamp = stamp;
  }
  m_result = &result;
  m_rowsRead = 0;
  m_rowNumber = 0;
  m_onRow = false;
  m_atEnd = false;
  m_pieceColumn = 0;
}

void Cursor::Close() {
  if (m_result == nullptr) return;
  IResult* result = m_result;
  m_result = nullptr;
  m_onRow = false;
  result->CloseCursor();
}

SQLRETURN Cursor::Fetch(const Descriptor& ard, const Descriptor& ird, Diagnostics& diag,
                        IWarningListener* listener) {
  const SQLULEN size = ard.header.arraySize;
  SQLUSMALLINT* statuses = ird.header.arrayStatusPtr;
  m_pieceColumn = 0;
  m_onRow = false;
  SQLULEN fetched = 0;
  SQLULEN errors = 0;
  for (Column& column : m_columns) column.shape.known = false;
  for (; fetched < size; ++fetched) {
    if (m_atEnd || !m_result->Move(DSI_DIRECTION_NEXT, 0)) {
      m_atEnd = true;
      break;
    }
    const SQLUSMALLINT status = WriteBoundRow(ard, fetched, diag, listener);
    if (status == SQL_ROW_ERROR) ++errors;
    if (statuses != nullptr) statuses[fetched] = status;
  }
  if (statuses != nullptr)
    for (SQLULEN row = fetched; row < size; ++row) statuses[row] = SQL_ROW_NOROW;
  StoreValue<SQLULEN>(ird.header.rowsProcessedPtr, fetched);
  if (fetched == 0) return SQL_NO_DATA;
  m_onRow = true;
  m_rowNumber = m_rowsRead + 1;
  m_rowsRead += fetched;
  if (errors == fetched) return SQL_ERROR;
  return errors > 0 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLUSMALLINT Cursor::WriteBoundRow(const Descriptor& ard, SQLULEN row, Diagnostics& diag,
                                   IWarningListener* listener) {
  const DescHeader& header = ard.header;
  const auto diagRow = static_cast<SQLLEN>(row + 1);
  SQLUSMALLINT status = SQL_ROW_SUCCESS;
  const auto count = static_cast<SQLUSMALLINT>(std::min<std::size_t>(ard.Count(), m_columns.size()));
  for (SQLUSMALLINT number = 1; number <= count; ++number) {
    const DescRecord& record = *ard.FindRecord(static_cast<SQLSMALLINT>(number));
    if (record.dataPtr == nullptr) continue;
    Column& column = m_columns[number - 1];
    SqlData& value = *column.value;
    Retrieve(number, value);
    auto* indicator = reinterpret_cast<SQLLEN*>(ElementAddress(header, record.indicatorPtr, row, sizeof(SQLLEN)));
    auto* length = reinterpret_cast<SQLLEN*>(ElementAddress(header, record.octetLengthPtr, row, sizeof(SQLLEN)));
    if (value.IsNull()) {
      if (indicator == nullptr) {
        PostIndicatorRequired(diag, diagRow, number);
        status = SQL_ROW_ERROR;
      } else {
        *indicator = SQL_NULL_DATA;
      }
      continue;
    }
    const BoundShape& shape = ShapeOf(column, ard, record);
    column.bound.Use(shape.buffer, value, *m_converters, listener);
    SqlCData out(column.bound.Metadata(), ElementAddress(header, record.dataPtr, row, shape.elementSize));
    const ConversionResultPtr result = column.bound.Convert(value, out);
    if (result) {
      PostConversion(diag, *result, diagRow, number);
      if (!result->IsWarning()) {
        status = SQL_ROW_ERROR;
        continue;
      }
      if (status != SQL_ROW_ERROR) status = SQL_ROW_SUCCESS_WITH_INFO;
    }
    if (length != nullptr) *length = out.GetConvertedLength();
    if (indicator != nullptr && indicator != length) *indicator = 0;
  }
  return status;
}

SQLRETURN Cursor::GetData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN capacity,
                          SQLLEN* indicator, const Descriptor& ard, Diagnostics& diag, IWarningListener* listener) {
  if (!m_onRow) ThrowOdbcError(DIAG_INVALID_CURSOR_STATE, "Invalid cursor state");
  if (column == 0 || column > m_columns.size()) ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index");
  if (ard.header.arraySize > 1)  // only the last row of a rowset is still at hand
    ThrowOdbcError(DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, "Optional feature not implemented");
  const DescRecord* record = ard.FindRecord(static_cast<SQLSMALLINT>(column));
  if (cType == SQL_ARD_TYPE) {
    if (record == nullptr) ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index");
    cType = record->conciseType;
  }
  Column& entry = m_columns[column - 1];
  SqlData& value = *entry.value;
  cType = GetDataCType(entry, cType);
  if (column != m_pieceColumn) {
    // The value is retrieved once for all its pieces, each of which goes on from the last.
    m_pieceColumn = 0;
    Retrieve(column, value);
    m_pieceColumn = column;
    m_pieceCType = cType;
    m_piece = PieceState();
    m_pieceDone = false;
  }
  if (m_pieceDone) return SQL_NO_DATA;
  if (value.IsNull()) {
    if (indicator == nullptr) {
      PostIndicatorRequired(diag, -1, column);
      return SQL_ERROR;
    }
    *indicator = SQL_NULL_DATA;
    m_pieceDone = true;
    return SQL_SUCCESS;
  }
  entry.getData.Use(GetDataBufferType(entry, ard, record, cType, capacity), value, *m_converters, listener);
  SqlCTypeMetadata& metadata = *entry.getData.Metadata();
  if (metadata.IsCharacterOrBinaryType() && capacity < 0)
    ThrowOdbcError(DIAG_INVALID_STR_OR_BUF_LENGTH, "Invalid string or buffer length");
  if (cType != m_pieceCType) {
    // what remains is measured in the units of the new type
    m_piece.remainingLength = -1;
    m_pieceCType = cType;
  }
  SqlCData out(&metadata, target);
  // character and binary values continue where the last piece ended; others come whole
  const bool inPieces = value.GetMetadata()->IsCharacterOrBinaryType() && metadata.IsCharacterOrBinaryType();
  if (inPieces) out.SetPiece(&m_piece);
  const ConversionResultPtr result = entry.getData.Convert(value, out);
  if (result) PostConversion(diag, *result, -1, column);
  if (result && !result->IsWarning()) return SQL_ERROR;
  StoreValue<SQLLEN>(indicator, out.GetConvertedLength());
  if (target == nullptr) return SQL_SUCCESS;  // only the length was asked for
  if (!inPieces || !result || result->GetCode() != ConversionResult::Code::StringTruncation) m_pieceDone = true;
  return result ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// One value object serves a column for every row: a NULL of an earlier row must not stay with
// it, so the result only ever has to mark the NULLs.
void Cursor::Retrieve(SQLUSMALLINT column, SqlData& value) {
  value.SetNull(false);
  m_result->RetrieveData(static_cast<std::uint16_t>(column - 1), &value, 0, -1);
}

const Cursor::BoundShape& Cursor::ShapeOf(Column& column, const Descriptor& ard, const DescRecord& record) {
  BoundShape& shape = column.shape;
  if (shape.known) return shape;
  const SQLSMALLINT cType = ResolveCType(record.conciseType, *column.value->GetMetadata());
  shape.buffer = BufferTypeOf(ard, &record, cType, record.octetLength);
  const std::uint32_t fixedSize = FixedSizeOfCType(cType);
  shape.elementSize = fixedSize > 0 ? static_cast<SQLLEN>(fixedSize) : record.octetLength;
  shape.known = true;
  return shape;
}

SQLSMALLINT Cursor::GetDataCType(Column& column, SQLSMALLINT cType) {
  if (column.getDataAsked != cType) {
    column.getDataResolved = ResolveCType(cType, *column.value->GetMetadata());
    column.getDataAsked = cType;
  }
  return column.getDataResolved;
}

CBufferType Cursor::GetDataBufferType(Column& column, const Descriptor& ard, const DescRecord* record,
                                      SQLSMALLINT cType, SQLLEN capacity) {
  if (record != nullptr && ConciseDateTimeType(record->conciseType) == cType)
    return BufferTypeOf(ard, record, cType, capacity);
  // the defaults depend on the type alone; a resolved type is never SQL_C_DEFAULT, the initial key
  if (column.getDataDefaults.cType != cType) column.getDataDefaults = BufferTypeOf(ard, nullptr, cType, 0);
  CBufferType type = column.getDataDefaults;
  type.capacity = capacity;
  return type;
}

char* Cursor::ElementAddress(const DescHeader& header, void* base, SQLULEN row, SQLLEN elementSize) {
  if (base == nullptr) return nullptr;
  char* address = static_cast<char*>(base);
  if (header.bindOffsetPtr != nullptr) address += *header.bindOffsetPtr;
  const SQLULEN stride =
      header.bindType == SQL_BIND_BY_COLUMN ? static_cast<SQLULEN>(elementSize) : static_cast<SQLULEN>(header.bindType);
  return address + row * stride;
}

CBufferType Cursor::BufferTypeOf(const Descriptor& ard, const DescRecord* record, SQLSMALLINT cType,
                                 SQLLEN capacity) {
  // a record bound with another type (or SQL_C_DEFAULT) says nothing of this one's shape; the
  // defaults are built only then, not for every cell
  if (record != nullptr && ConciseDateTimeType(record->conciseType) == cType)
    return CBufferType{cType, capacity, record->precision, record->scale, record->datetimeIntervalPrecision};
  DescRecord defaults;
  ard.SetType(defaults, cType);
  return CBufferType{cType, capacity, defaults.precision, defaults.scale, defaults.datetimeIntervalPrecision};
}

}  // namespace Kit
