#pragma once
// Converts SQL values of one type into application buffers of one C type. The
// kit picks one per column (or parameter) and applies it to every cell.

#include "ConversionResult.h"
#include "SqlCData.h"
#include "SqlData.h"

namespace Kit {

class ISqlToCConverter {
public:
    virtual ~ISqlToCConverter() = default;

    // Writes source into target (or only target's null flag and converted
    // length). Null for success, otherwise the warning or error.
    virtual ConversionResultPtr Convert(SqlData& source, SqlCData& target) = 0;
};

}  // namespace Kit
