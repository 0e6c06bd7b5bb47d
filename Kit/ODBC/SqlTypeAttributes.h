#pragma once
// What the standard derives from a column's SQL type for SQLDescribeCol and SQLColAttribute:
// column size, decimal digits, display size, octet length, radix and the type's name.

#include <string>

#include "OdbcHeaders.h"
#include "SqlTypeMetadata.h"

namespace Kit {

struct SqlTypeAttributes {
  SQLULEN columnSize = 0;
  SQLSMALLINT decimalDigits = 0;
  SQLLEN displaySize = 0;
  SQLLEN octetLength = 0;
  // SQL_DESC_PRECISION: digits of exact numerics, bits of approximate ones, fractional
  // digits of times, timestamps and intervals with seconds.
  SQLSMALLINT precision = 0;
  SQLINTEGER numPrecRadix = 0;
  std::string typeName;
  std::string literalQuote;  // prefix and suffix of literals, where the type has them
};

SqlTypeAttributes AttributesOf(const SqlTypeMetadata& type);

}  // namespace Kit
