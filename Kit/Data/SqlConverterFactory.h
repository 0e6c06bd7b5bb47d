#pragma once
// Picks the converter for a pair of SQL value and application buffer. A driver
// derives from it to convert some pairs its own way: the two custom hooks are
// asked first, and the kit's matrix is used when they answer null.

#include "ICToSqlConverter.h"
#include "ISqlToCConverter.h"

#include <memory>

namespace Kit {

class IWarningListener;

class SqlConverterFactory {
public:
    virtual ~SqlConverterFactory() = default;

    // Null when neither the driver nor the kit converts the pair (07006).
    std::unique_ptr<ISqlToCConverter> CreateNewSqlToCConverter(SqlData& sqlData, SqlCData& cData,
                                                               IWarningListener* listener);
    std::unique_ptr<ICToSqlConverter> CreateNewCToSqlConverter(SqlCData& cData, SqlData& sqlData,
                                                               IWarningListener* listener);

    // The driver's hooks; the kit's own factory has no custom converters.
    virtual std::unique_ptr<ISqlToCConverter> CreateNewCustomSqlToCConverter(SqlData& sqlData, SqlCData& cData,
                                                                             IWarningListener* listener);
    virtual std::unique_ptr<ICToSqlConverter> CreateNewCustomCToSqlConverter(SqlCData& cData, SqlData& sqlData,
                                                                             IWarningListener* listener);
};

}  // namespace Kit
