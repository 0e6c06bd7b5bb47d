#pragma once
// Converts one column's values into application buffers of one description. The converter is
// chosen when the description changes, not for every cell.

#include <memory>

#include "ISqlToCConverter.h"
#include "OdbcHeaders.h"
#include "SqlConverterFactory.h"

namespace Kit {

// An application buffer's description, from an ARD record or SQLGetData's arguments.
struct CBufferType {
  SQLSMALLINT cType = SQL_C_DEFAULT;  // resolved, never SQL_C_DEFAULT
  SQLLEN capacity = 0;                // bytes, for character and binary buffers
  SQLSMALLINT precision = 0;
  SQLSMALLINT scale = 0;
  SQLINTEGER intervalPrecision = 0;

  bool operator==(const CBufferType& o) const {
    return cType == o.cType && capacity == o.capacity && precision == o.precision && scale == o.scale &&
           intervalPrecision == o.intervalPrecision;
  }
};

// The C type a buffer type code stands for with a column of `sqlType` (SQL_C_DEFAULT resolved);
// HY003 for a code that is no C type.
SQLSMALLINT ResolveCType(SQLSMALLINT cType, const SqlTypeMetadata& sqlType);

class CellConverter {
 public:
  // Chooses the converter for values like `value` into buffers of `type`, unless it has one
  // for that description already. 07006 when the pair does not convert.
  void Use(const CBufferType& type, SqlData& value, SqlConverterFactory& factory, IWarningListener* listener);

  // The metadata of the current description, for the SqlCData of each cell.
  SqlCTypeMetadata* Metadata() { return m_metadata.get(); }
  ConversionResultPtr Convert(SqlData& value, SqlCData& out) { return m_converter->Convert(value, out); }

 private:
  CBufferType m_type;
  std::unique_ptr<SqlCTypeMetadata> m_metadata;
  std::unique_ptr<ISqlToCConverter> m_converter;
};

}  // namespace Kit
