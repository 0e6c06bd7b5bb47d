#pragma once
// Turning failures into diagnostic records: "[vendor][component] text", the SQLSTATE and the
// native code of the exception.

#include <string>

#include "Diagnostics.h"
#include "ErrorException.h"
#include "ILogger.h"

namespace Kit {

DiagRecord MakeRecord(const ErrorException& error, const std::string& sqlState);
DiagRecord MakeRecord(const ErrorException& error);
// A record for a text the kit or the driver already formatted.
DiagRecord MakeRecord(const std::string& sqlState, int32_t nativeError, const std::string& text, int64_t rowNumber,
                      int32_t columnNumber);

// Posts the exception in flight (call only inside a catch block). Never throws: when even
// the record cannot be built, the diagnostic area stays as it is.
void PostCurrentException(Diagnostics& diag) noexcept;

// Writes the exception in flight to the log when it is an ErrorException (call only inside a
// catch block); the log decides at which level, and whether at all. Never throws.
void LogCurrentException(ILogger* log, const char* function) noexcept;

}  // namespace Kit
