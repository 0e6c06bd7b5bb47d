#pragma once

#include "DSIStatement.h"
#include "ErrorException.h"
#include "IDataEngine.h"

namespace KitMock {

// The mock serves no queries: its statements exist for the kit's handle and state checks.
class MockDataEngine : public Kit::IDataEngine {
public:
    std::unique_ptr<Kit::IQueryExecutor> Prepare(const Kit::WString&) override { NotSupported(); }
    void SetDirectExecute() override {}
    std::unique_ptr<Kit::IResult> MakeNewMetadataResult(Kit::DSIMetadataTableID, const Kit::DSIMetadataRestrictions&,
                                                        const Kit::WString&, const Kit::WString&, bool) override
    {
        NotSupported();
    }

private:
    [[noreturn]] static void NotSupported()
    {
        throw Kit::ErrorException(false, Kit::DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, 0,
                                  Kit::WString("The mock driver runs no queries"));
    }
};

class MockStatement : public Kit::DSIStatement {
public:
    explicit MockStatement(Kit::IConnection* connection) : Kit::DSIStatement(connection, true) {}

    Kit::IDataEngine* CreateDataEngine() override { return new MockDataEngine(); }
};

} // namespace KitMock
