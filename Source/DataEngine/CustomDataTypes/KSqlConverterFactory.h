#pragma once

#include "SqlConverterFactory.h"

namespace Kestova {

// Hands character buffers of the driver's value types to the driver's text converters; every
// other pair is left to the kit.
class KSqlConverterFactory : public Kit::SqlConverterFactory {
public:
    std::unique_ptr<Kit::ISqlToCConverter> CreateNewCustomSqlToCConverter(Kit::SqlData& sqlData, Kit::SqlCData& cData,
                                                                          Kit::IWarningListener* listener) override;
    std::unique_ptr<Kit::ICToSqlConverter> CreateNewCustomCToSqlConverter(Kit::SqlCData& cData, Kit::SqlData& sqlData,
                                                                          Kit::IWarningListener* listener) override;
};

} // namespace Kestova
