/*
 * Seeds an environment's property map with three defaults and then serves properties from that
 * map. The message source and the log are fetched from the driver on each call, so the driver
 * object must outlive the environment.
 */
#include "DSIEnvironment.h"

#include "DSIEnvPropertyKey.h"
#include "IDriver.h"

#include <sqlext.h>

namespace Kit {

DSIEnvironment::DSIEnvironment(IDriver* driver) : m_driver(driver)
{
    m_properties.Set(DSI_ENV_OUTPUT_NTS, AttributeData::MakeNewInt32AttributeData(SQL_TRUE));
    m_properties.Set(DSI_ENV_MAX_DRIVER_CONNECTIONS, AttributeData::MakeNewUInt16AttributeData(0));
    m_properties.Set(DSI_ENV_ODBC_VERSION, AttributeData::MakeNewInt32AttributeData(SQL_OV_ODBC3));
}

DSIMessageSource* DSIEnvironment::GetMessageSource()
{
    return m_driver->GetMessageSource();
}

ILogger* DSIEnvironment::GetLog()
{
    return m_driver->GetDriverLog();
}

AttributeData* DSIEnvironment::GetProperty(int32_t key)
{
    return m_properties.Get(key);
}

// Replacing a value deletes the old one, so a pointer that GetProperty gave out earlier for this
// key dangles.
void DSIEnvironment::SetProperty(int32_t key, AttributeData* value)
{
    m_properties.Set(key, value);
}

} // namespace Kit
