#pragma once
// The diagnostic area of one handle: the header's return code and row count, and the records.

#include <functional>
#include <string>
#include <vector>

#include "ILogger.h"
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
  // Where the full text of a message cut for the application is written; asked only then.
  using LogSource = std::function<ILogger*()>;

  explicit Diagnostics(LogSource log = {}) : m_log(std::move(log)) {}

  void Clear();
  // A message longer than applications can take is cut (see MAX_MESSAGE_BYTES) and marked.
  void Add(DiagRecord record);

  bool HasWarnings() const;
  bool HasErrors() const;
  std::size_t Count() const { return m_records.size(); }
  // 1-based, errors before warnings as the standard orders them.
  const DiagRecord* Record(SQLSMALLINT number) const;

  SQLRETURN returnCode = SQL_SUCCESS;
  SQLLEN rowCount = 0;

  // Applications read a message's length into a signed 16-bit count and allocate that length + 1,
  // so a message stops one short of the count's largest value. UTF-8 takes at least as many bytes
  // as the text has UTF-16 or UTF-32 units: a message that fits in bytes fits the wide calls too.
  static constexpr std::size_t MAX_MESSAGE_BYTES = 32766;
  // Ends a message that was cut.
  static constexpr const char* CUT_MARK = " ... [message truncated]";

 private:
  void CutMessage(DiagRecord& record) const;

  LogSource m_log;
  std::vector<DiagRecord> m_records;
};

// "ISO 9075" for the classes the SQL standard defines, "ODBC 3.0" for the rest.
const char* ClassOrigin(const std::string& sqlState);
const char* SubclassOrigin(const std::string& sqlState);

}  // namespace Kit
