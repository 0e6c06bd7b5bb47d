#pragma once

#include "UtilityFactory.h"

namespace Kestova {

// The factory of factories the kit obtains from the driver: the driver's converter and value
// factories, the kit's own for the rest.
class KUtilityFactory : public Kit::UtilityFactory {
public:
    std::unique_ptr<Kit::SqlConverterFactory> CreateSqlConverterFactory() override;
    std::unique_ptr<Kit::SqlDataFactory> CreateSqlDataFactory() override;
};

} // namespace Kestova
