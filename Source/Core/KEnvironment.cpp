/*
 * Gives an environment its starting connection limit and ODBC version, and creates its
 * connections.
 */
#include "KEnvironment.h"

#include "DSIEnvPropertyKey.h"
#include "KConnection.h"

#include <sqlext.h>

namespace Kestova {

KEnvironment::KEnvironment(Kit::IDriver* driver) : Kit::DSIEnvironment(driver)
{
    GetLog()->LogFunctionEntrance("Kestova", "KEnvironment", "KEnvironment");
    SetProperty(Kit::DSI_ENV_MAX_DRIVER_CONNECTIONS, Kit::AttributeData::MakeNewUInt16AttributeData(0));
    // Stored as an Int32 because CreateConnection reads it back with GetInt32Value; change both
    // together.
    SetProperty(Kit::DSI_ENV_ODBC_VERSION, Kit::AttributeData::MakeNewInt32AttributeData(SQL_OV_ODBC3));
}

Kit::IConnection* KEnvironment::CreateConnection()
{
    Kit::ILogger* log = GetLog();
    log->LogFunctionEntrance("Kestova", "KEnvironment", "CreateConnection");
    // The property is looked up only when the line will be written.
    if (log->GetLogLevel() >= Kit::LOG_INFO) {
        const auto version = static_cast<unsigned>(GetProperty(Kit::DSI_ENV_ODBC_VERSION)->GetInt32Value());
        log->LogInfo("Kestova", "KEnvironment", "CreateConnection", "ODBC Version is: %u", version);
    }
    return new KConnection(this);
}

} // namespace Kestova
