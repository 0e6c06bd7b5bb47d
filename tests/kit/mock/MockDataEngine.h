/*
 * Gives the kit its way from a statement to the mock's answers: Prepare for query texts and
 * MakeNewMetadataTable for catalog calls. The engine adds no fields of its own to the base class.
 */
#pragma once

#include "DSIDataEngine.h"

namespace KitMock {

// Prepares the canned queries (MockQueries.h); its catalog tables echo the request
// (MockMetadataSource).
class MockDataEngine : public Kit::DSIDataEngine {
public:
    explicit MockDataEngine(Kit::IStatement* statement) : Kit::DSIDataEngine(statement) {}

    std::unique_ptr<Kit::IQueryExecutor> Prepare(const Kit::WString& sqlQuery) override;
    // Prepare sees the query text alone, so direct execution takes the same path as prepared.
    void SetDirectExecute() override {}
    std::unique_ptr<Kit::DSIMetadataSource> MakeNewMetadataTable(Kit::DSIMetadataTableID tableId,
                                                                 const Kit::DSIMetadataRestrictions& restrictions,
                                                                 const Kit::WString& escapeCharacter,
                                                                 const Kit::WString& identifierQuote,
                                                                 bool filterAsIdentifier) override;
};

} // namespace KitMock
