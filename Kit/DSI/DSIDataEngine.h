#pragma once
// Base of a driver's data engine. The driver prepares texts and supplies the
// catalog tables' rows (MakeNewMetadataTable); the kit gives those rows their
// catalog function's shape.

#include "DSIMetadataSource.h"
#include "IDataEngine.h"

namespace Kit {

class IStatement;

class DSIDataEngine : public IDataEngine {
public:
    explicit DSIDataEngine(IStatement* statement) : m_statement(statement) {}

    std::unique_ptr<IResult> MakeNewMetadataResult(DSIMetadataTableID tableId,
                                                   const DSIMetadataRestrictions& restrictions,
                                                   const WString& escapeCharacter, const WString& identifierQuote,
                                                   bool filterAsIdentifier) override;

    // The rows of the catalog table, restricted by the call's arguments.
    virtual std::unique_ptr<DSIMetadataSource> MakeNewMetadataTable(DSIMetadataTableID tableId,
                                                                    const DSIMetadataRestrictions& restrictions,
                                                                    const WString& escapeCharacter,
                                                                    const WString& identifierQuote,
                                                                    bool filterAsIdentifier) = 0;

protected:
    IStatement* GetStatement() const { return m_statement; }

private:
    IStatement* m_statement;  // not owned; the statement owns this engine
};

}  // namespace Kit
