#pragma once
// The factory of the kit's factories. A driver hands the kit its own
// UtilityFactory to put its converter and data factories in place of the kit's.

#include "SqlConverterFactory.h"
#include "SqlDataFactory.h"
#include "SqlTypeMetadataFactory.h"

#include <memory>

namespace Kit {

class UtilityFactory {
public:
    virtual ~UtilityFactory() = default;

    virtual std::unique_ptr<SqlConverterFactory> CreateSqlConverterFactory();
    virtual std::unique_ptr<SqlDataFactory> CreateSqlDataFactory();
    virtual std::unique_ptr<SqlTypeMetadataFactory> CreateSqlTypeMetadataFactory();
};

}  // namespace Kit
