#pragma once
// The kit's SQL-to-C conversion matrix.

#include "ISqlToCConverter.h"

#include <memory>

namespace Kit {

// The converter for values of the SQL type into buffers of the C type
// (already resolved from SQL_C_DEFAULT), or null when ODBC does not define
// that conversion (07006).
std::unique_ptr<ISqlToCConverter> CreateSqlToCConverter(const SqlTypeMetadata& sqlType,
                                                        const SqlCTypeMetadata& cType);

}  // namespace Kit
