#pragma once
// The ODBC 3.x types and constants. unixODBC's headers describe the standard ABI; the wide
// unit they declare (SQLWCHAR, 2 bytes) is only a pointer type here: WideChars decides its size.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#define KIT_ODBC_EXPORT extern "C" __attribute__((visibility("default")))
