#include "ErrorRecords.h"

#include <new>

#include "MessageText.h"

namespace Kit {

DiagRecord MakeRecord(const std::string& sqlState, int32_t nativeError, const std::string& text, int64_t rowNumber,
                      int32_t columnNumber) {
  DiagRecord record;
  record.sqlState = sqlState;
  record.nativeError = nativeError;
  record.message = text;
  record.rowNumber = rowNumber < 0 ? SQL_NO_ROW_NUMBER : static_cast<SQLLEN>(rowNumber);
  record.columnNumber = columnNumber < 0 ? SQL_NO_COLUMN_NUMBER : columnNumber;
  return record;
}

DiagRecord MakeRecord(const ErrorException& error, const std::string& sqlState) {
  return MakeRecord(sqlState, error.GetNativeErrorCode(), MessageText(error), error.GetRowNumber(),
                    error.GetColumnNumber());
}

DiagRecord MakeRecord(const ErrorException& error) { return MakeRecord(error, error.GetSqlState()); }

void PostCurrentException(Diagnostics& diag) noexcept {
  try {
    try {
      throw;
    } catch (const ErrorException& e) {
      diag.Add(MakeRecord(e));
    } catch (const std::bad_alloc&) {
      diag.Add(MakeRecord("HY001", 0, KitMessageText("Memory allocation error"), -1, -1));
    } catch (const std::exception& e) {
      diag.Add(MakeRecord("HY000", 0, KitMessageText(e.what()), -1, -1));
    } catch (...) {
      diag.Add(MakeRecord("HY000", 0, KitMessageText("Unknown error"), -1, -1));
    }
  } catch (...) {
    // no memory left even for the record: the caller still returns SQL_ERROR
  }
}

void LogCurrentException(ILogger* log, const char* function) noexcept {
  if (log == nullptr) return;
  try {
    try {
      throw;
    } catch (const ErrorException& e) {
      log->LogError("Kit", "ODBC", function, e);
    } catch (...) {
      // other failures (memory, the kit's own faults) are only posted as diagnostics
    }
  } catch (...) {
    // the log failed to write: the diagnostic record still reports the failure
  }
}

}  // namespace Kit
