/*
 * Settles which C type a column's values are delivered as and builds the converter for it:
 * ResolveCType makes a requested code concrete, and Use keeps one converter until the buffer
 * description changes.
 */
#include "CellConverter.h"

#include "OdbcError.h"
#include "WideChars.h"

namespace Kit {

SQLSMALLINT ResolveCType(SQLSMALLINT cType, const SqlTypeMetadata& sqlType) {
  if (cType == SQL_C_DEFAULT) return DefaultCTypeOf(sqlType.GetSqlType(), sqlType.IsUnsigned());
  cType = ConciseDateTimeType(cType);
  if (CategoryOfCType(cType) == TypeCategory::Unknown)
    ThrowOdbcError(DIAG_INVALID_APP_BUFFER_TYPE, "Program type out of range");
  return cType;
}

void CellConverter::Use(const CBufferType& type, SqlData& value, SqlConverterFactory& factory,
                        IWarningListener* listener) {
  if (m_converter && type == m_type) return;
  // Dropped first, so that if a step below throws, no converter remains and the next call cannot
  // return early with one that does not fit.
  m_converter.reset();
  m_metadata = std::make_unique<SqlCTypeMetadata>(type.cType,
                                                  CurrentWideUnit() == WideUnit::Utf16 ? ENC_UTF16 : ENC_UTF32);
  if (m_metadata->IsCharacterOrBinaryType()) m_metadata->SetCapacity(type.capacity);
  if (m_metadata->IsExactNumericType()) {
    m_metadata->SetPrecision(type.precision);
    m_metadata->SetScale(type.scale);
  } else if (m_metadata->IsIntervalType()) {
    m_metadata->SetIntervalPrecision(static_cast<std::int16_t>(type.intervalPrecision));
    m_metadata->SetSecondsPrecision(type.precision);
  }
  // The probe has a type but no buffer, as only the choice is made here.
  SqlCData probe(m_metadata.get(), nullptr);
  m_converter = factory.CreateNewSqlToCConverter(value, probe, listener);
  if (!m_converter) ThrowOdbcError(DIAG_RESTRICTED_DATA_TYPE_VIOLATION, "Restricted data type attribute violation");
  m_type = type;
}

}  // namespace Kit
