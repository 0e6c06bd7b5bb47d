#pragma once
// The kit's C-to-SQL conversion matrix, for parameters.

#include "ICToSqlConverter.h"

#include <memory>

namespace Kit {

// The converter for buffers of the C type (already resolved from
// SQL_C_DEFAULT) into values of the SQL type, or null when ODBC does not
// define that conversion (07006).
std::unique_ptr<ICToSqlConverter> CreateCToSqlConverter(const SqlCTypeMetadata& cType,
                                                        const SqlTypeMetadata& sqlType);

}  // namespace Kit
