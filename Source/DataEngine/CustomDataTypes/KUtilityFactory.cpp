/*
 * Makes a new factory object on each call and hands its ownership to the caller; the factories
 * share nothing.
 */
#include "KUtilityFactory.h"

#include "KSqlConverterFactory.h"
#include "KSqlDataFactory.h"

namespace Kestova {

std::unique_ptr<Kit::SqlConverterFactory> KUtilityFactory::CreateSqlConverterFactory()
{
    return std::make_unique<KSqlConverterFactory>();
}

std::unique_ptr<Kit::SqlDataFactory> KUtilityFactory::CreateSqlDataFactory()
{
    return std::make_unique<KSqlDataFactory>();
}

} // namespace Kestova
