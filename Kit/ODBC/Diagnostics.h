#pragma once
// The diagnostic area of one handle: the header's return code and row count, and the records.

#include <string>
#include <vector>

#include "OdbcHeaders.h"

namespace Kit {

struct DiagRecord {
  std::string sqlState;
  SQLINTEGER nativeError = 0;
  std::string message;
  SQLLEN rowNumber = SQL_NO_ROW_NUMBER;
  SQLINTEGER columnNumber = SQL_NO_COLUMN_NUMBER;

  bool IsWarning() const { return sqlState.compare(0, 2, "01") == 0; }
};

class Diagnostics {
 public:
  void Clear();
  void Add(DiagRecord record);

  bool HasWarnings() const;
  bool HasErrors() const;
  std::size_t Count() const { return m_records.size(); }
  // 1-based, errors before warnings as the standard orders them.
  const DiagRecord* Record(SQLSMALLINT number) const;

  SQLRETURN returnCode = SQL_SUCCESS;
  SQLLEN rowCount = 0;

 private:
  std::vector<DiagRecord> m_records;
};

// "ISO 9075" for the classes the SQL standard defines, "ODBC 3.0" for the rest.
const char* ClassOrigin(const std::string& sqlState);
const char* SubclassOrigin(const std::string& sqlState);

}  // namespace Kit
