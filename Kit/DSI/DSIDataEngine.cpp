/*
 * Answers a catalog function by asking the driver's MakeNewMetadataTable for the rows and wrapping
 * them in a DSIMetadataResult for the same tableId, together with whether the application is an
 * ODBC 2 one.
 */
#include "DSIDataEngine.h"

#include "DSIEnvPropertyKey.h"
#include "DSIMetadataResult.h"
#include "IConnection.h"
#include "IEnvironment.h"
#include "IStatement.h"

#include <sql.h>

namespace Kit {

namespace {

bool IsOdbc2Application(IStatement* statement)
{
    const AttributeData* version =
        statement->GetParentConnection()->GetParentEnvironment()->GetProperty(DSI_ENV_ODBC_VERSION);
    // Without a version property the application does not count as ODBC 2, so the ODBC 3 column
    // names apply.
    return version != nullptr && version->GetInt32Value() == SQL_OV_ODBC2;
}

}  // namespace

std::unique_ptr<IResult> DSIDataEngine::MakeNewMetadataResult(DSIMetadataTableID tableId,
                                                              const DSIMetadataRestrictions& restrictions,
                                                              const WString& escapeCharacter,
                                                              const WString& identifierQuote,
                                                              bool filterAsIdentifier)
{
    return std::make_unique<DSIMetadataResult>(
        tableId, MakeNewMetadataTable(tableId, restrictions, escapeCharacter, identifierQuote, filterAsIdentifier),
        IsOdbc2Application(m_statement));
}

}  // namespace Kit
