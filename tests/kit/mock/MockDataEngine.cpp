#include "MockDataEngine.h"

#include "ErrorException.h"
#include "MockQueryExecutor.h"

namespace KitMock {

std::unique_ptr<Kit::IQueryExecutor> MockDataEngine::Prepare(const Kit::WString& sqlQuery)
{
    return std::make_unique<MockQueryExecutor>(sqlQuery.GetAsUTF8());
}

std::unique_ptr<Kit::IResult> MockDataEngine::MakeNewMetadataResult(Kit::DSIMetadataTableID,
                                                                    const Kit::DSIMetadataRestrictions&,
                                                                    const Kit::WString&, const Kit::WString&, bool)
{
    throw Kit::ErrorException(false, Kit::DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, 0,
                              Kit::WString("The mock driver has no catalog"));
}

} // namespace KitMock
