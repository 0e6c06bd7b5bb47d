#pragma once
// One parameter as the application bound it (its APD and IPD records), and the shape of the
// parameter array, both read once when an execution starts.

#include "OdbcHeaders.h"

namespace Kit {

struct BoundParameter {
  // From the APD record.
  SQLSMALLINT cType = SQL_C_DEFAULT;
  SQLPOINTER data = nullptr;
  // Bytes of one element of a character or binary buffer (the column-wise stride).
  SQLLEN bufferLength = 0;
  SQLLEN* octetLength = nullptr;
  SQLLEN* indicator = nullptr;
  // From the IPD record.
  SQLSMALLINT sqlType = SQL_VARCHAR;
  SQLULEN columnSize = 0;
  SQLSMALLINT decimalDigits = 0;
  SQLSMALLINT ioType = SQL_PARAM_INPUT;
};

struct ParameterArrayShape {
  SQLULEN size = 1;
  // SQL_PARAM_BIND_BY_COLUMN, or the bytes of one row of a row-wise binding.
  SQLULEN bindType = SQL_PARAM_BIND_BY_COLUMN;
  SQLLEN* bindOffset = nullptr;
  SQLUSMALLINT* operations = nullptr;
  SQLUSMALLINT* statuses = nullptr;
  SQLULEN* processed = nullptr;

  bool Ignores(SQLULEN row) const { return operations != nullptr && operations[row] == SQL_PARAM_IGNORE; }
};

inline bool operator==(const BoundParameter& a, const BoundParameter& b) {
  return a.cType == b.cType && a.data == b.data && a.bufferLength == b.bufferLength &&
         a.octetLength == b.octetLength && a.indicator == b.indicator && a.sqlType == b.sqlType &&
         a.columnSize == b.columnSize && a.decimalDigits == b.decimalDigits && a.ioType == b.ioType;
}

inline bool operator==(const ParameterArrayShape& a, const ParameterArrayShape& b) {
  return a.size == b.size && a.bindType == b.bindType && a.bindOffset == b.bindOffset &&
         a.operations == b.operations && a.statuses == b.statuses && a.processed == b.processed;
}

// Where row `row` of a bound buffer lives: the bind offset added, then a row-wise row size or
// the column-wise element size. Null stays null.
// Inline: it runs for every cell of a parameter array.
inline void* ElementAddress(void* base, const ParameterArrayShape& shape, SQLULEN row, SQLULEN elementSize) {
  if (base == nullptr) return nullptr;
  char* address = static_cast<char*>(base);
  if (shape.bindOffset != nullptr) address += *shape.bindOffset;
  const SQLULEN stride = shape.bindType == SQL_PARAM_BIND_BY_COLUMN ? elementSize : shape.bindType;
  return address + row * stride;
}

}  // namespace Kit
