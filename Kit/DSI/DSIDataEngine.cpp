#include "DSIDataEngine.h"

#include "DSIMetadataResult.h"

namespace Kit {

std::unique_ptr<IResult> DSIDataEngine::MakeNewMetadataResult(DSIMetadataTableID tableId,
                                                              const DSIMetadataRestrictions& restrictions,
                                                              const WString& escapeCharacter,
                                                              const WString& identifierQuote,
                                                              bool filterAsIdentifier)
{
    return std::make_unique<DSIMetadataResult>(
        tableId, MakeNewMetadataTable(tableId, restrictions, escapeCharacter, identifierQuote, filterAsIdentifier));
}

}  // namespace Kit
