#pragma once
// Errors the ODBC layer raises itself (sequence errors, bad arguments ...): literal-text
// ErrorExceptions, so that one path turns every failure into a diagnostic record.

#include "ErrorException.h"

namespace Kit {

[[noreturn]] void ThrowOdbcError(DiagState state, const char* text);

}  // namespace Kit
