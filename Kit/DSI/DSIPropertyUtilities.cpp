/*
 * Sets related connection properties together, handing the connection a newly made value for each.
 */
#include "DSIPropertyUtilities.h"

#include "DSIConnPropertyKey.h"
#include "IConnection.h"

#include <sqlext.h>

namespace Kit {

void DSIPropertyUtilities::SetReadOnly(IConnection* connection, bool isReadOnly)
{
    // Read-write whatever isReadOnly says; only the Y or N below depends on it.
    connection->SetProperty(DSI_CONN_ACCESS_MODE, AttributeData::MakeNewUInt32AttributeData(SQL_MODE_READ_WRITE));
    connection->SetProperty(DSI_DATA_SOURCE_READ_ONLY,
                            AttributeData::MakeNewWStringAttributeData(WString(isReadOnly ? "Y" : "N")));
}

void DSIPropertyUtilities::SetCatalogSupport(IConnection* connection, bool hasCatalogs)
{
    // With catalogs the mask is 0x1 | 0x4 | 0x10 = 0x15, so the procedure invocation and index
    // definition bits stay clear; without them it is 0, matching the empty term.
    const uint32_t usage = hasCatalogs ? SQL_CU_DML_STATEMENTS | SQL_CU_TABLE_DEFINITION | SQL_CU_PRIVILEGE_DEFINITION
                                       : 0;
    connection->SetProperty(DSI_CATALOG_NAME_SUPPORT, AttributeData::MakeNewWStringAttributeData(WString(hasCatalogs ? "Y" : "N")));
    connection->SetProperty(DSI_CATALOG_TERM,
                            AttributeData::MakeNewWStringAttributeData(WString(hasCatalogs ? "catalog" : "")));
    connection->SetProperty(DSI_CATALOG_USAGE, AttributeData::MakeNewUInt32AttributeData(usage));
}

} // namespace Kit
