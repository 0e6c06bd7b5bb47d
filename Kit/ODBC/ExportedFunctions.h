#pragma once
// The ODBC functions this library exports, by their SQL_API_ identifiers, as SQLGetFunctions
// reports them.

#include <vector>

#include "OdbcHeaders.h"

namespace Kit {

const std::vector<SQLUSMALLINT>& ExportedFunctionIds();
bool IsExportedFunction(SQLUSMALLINT id);

}  // namespace Kit
