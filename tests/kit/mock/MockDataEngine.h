#pragma once

#include "IDataEngine.h"

namespace KitMock {

// Prepares the canned queries (MockQueries.h); the mock has no catalog.
class MockDataEngine : public Kit::IDataEngine {
public:
    std::unique_ptr<Kit::IQueryExecutor> Prepare(const Kit::WString& sqlQuery) override;
    void SetDirectExecute() override {}
    std::unique_ptr<Kit::IResult> MakeNewMetadataResult(Kit::DSIMetadataTableID, const Kit::DSIMetadataRestrictions&,
                                                        const Kit::WString&, const Kit::WString&, bool) override;
};

} // namespace KitMock
