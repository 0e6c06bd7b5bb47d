/*
 * Makes the kit's own converter, data and type metadata factories, a new one per call and owned by
 * the caller, unless a subclass overrides.
 */
#include "UtilityFactory.h"

namespace Kit {

std::unique_ptr<SqlConverterFactory> UtilityFactory::CreateSqlConverterFactory()
{
    return std::make_unique<SqlConverterFactory>();
}

std::unique_ptr<SqlDataFactory> UtilityFactory::CreateSqlDataFactory()
{
    return std::make_unique<SqlDataFactory>();
}

std::unique_ptr<SqlTypeMetadataFactory> UtilityFactory::CreateSqlTypeMetadataFactory()
{
    return std::make_unique<SqlTypeMetadataFactory>();
}

}  // namespace Kit
