/*
 * Turns the kit's two requests into mock objects: a query text becomes an executor and a catalog
 * call becomes a one-row source. Each call makes a new object that the caller owns.
 */
#include "MockDataEngine.h"

#include "MockMetadataSource.h"
#include "MockQueryExecutor.h"

namespace KitMock {

std::unique_ptr<Kit::IQueryExecutor> MockDataEngine::Prepare(const Kit::WString& sqlQuery)
{
    return std::make_unique<MockQueryExecutor>(sqlQuery.GetAsUTF8());
}

std::unique_ptr<Kit::DSIMetadataSource> MockDataEngine::MakeNewMetadataTable(
    Kit::DSIMetadataTableID tableId, const Kit::DSIMetadataRestrictions& restrictions,
    const Kit::WString& escapeCharacter, const Kit::WString& identifierQuote, bool filterAsIdentifier)
{
    return std::make_unique<MockMetadataSource>(
        MetadataRequest{tableId, restrictions, escapeCharacter, identifierQuote, filterAsIdentifier});
}

} // namespace KitMock
