#pragma once
// Converts application buffers of one C type into SQL values of one type, for
// parameters.

#include "ConversionResult.h"
#include "SqlCData.h"
#include "SqlData.h"

namespace Kit {

class ICToSqlConverter {
public:
    virtual ~ICToSqlConverter() = default;

    // Sets target from source (a null source makes target null). Null for
    // success, otherwise the warning or error; on an error target is unchanged
    // or null.
    virtual ConversionResultPtr Convert(SqlCData& source, SqlData& target) = 0;
};

}  // namespace Kit
