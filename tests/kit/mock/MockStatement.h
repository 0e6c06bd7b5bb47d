#pragma once

#include "DSIDataEngine.h"
#include "DSIStatement.h"
#include "ErrorException.h"
#include "MockMetadataSource.h"

namespace KitMock {

// The mock runs no queries; its catalog tables echo the request (MockMetadataSource).
class MockDataEngine : public Kit::DSIDataEngine {
public:
    explicit MockDataEngine(Kit::IStatement* statement) : Kit::DSIDataEngine(statement) {}

    std::unique_ptr<Kit::IQueryExecutor> Prepare(const Kit::WString&) override { NotSupported(); }
    void SetDirectExecute() override {}
    std::unique_ptr<Kit::DSIMetadataSource> MakeNewMetadataTable(Kit::DSIMetadataTableID tableId,
                                                                 const Kit::DSIMetadataRestrictions& restrictions,
                                                                 const Kit::WString& escapeCharacter,
                                                                 const Kit::WString& identifierQuote,
                                                                 bool filterAsIdentifier) override
    {
        return std::make_unique<MockMetadataSource>(
            MetadataRequest{tableId, restrictions, escapeCharacter, identifierQuote, filterAsIdentifier});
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

    Kit::IDataEngine* CreateDataEngine() override { return new MockDataEngine(this); }
};

} // namespace KitMock
