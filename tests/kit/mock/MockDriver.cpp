/*
 * Sets up the top of the mock's object chain: the driver creates environments, which create
 * connections, which create statements. The constructor fixes the driver's name, version and
 * conformance level and the vendor name.
 */
#include "MockDriver.h"

#include "DSIDriverPropertyKey.h"
#include "DSIMessageSource.h"
#include "MockEnvironment.h"
#include "UtilityFactory.h"

#include <sqlext.h>

namespace KitMock {

MockDriver::MockDriver()
{
    SetProperty(Kit::DSI_DRIVER_DRIVER_NAME, Kit::AttributeData::MakeNewWStringAttributeData(Kit::WString("libkitmockodbc.so")));
    SetProperty(Kit::DSI_DRIVER_DRIVER_VER, Kit::AttributeData::MakeNewWStringAttributeData(Kit::WString("01.02.0003")));
    SetProperty(Kit::DSI_DRIVER_ODBC_INTERFACE_CONFORMANCE, Kit::AttributeData::MakeNewUInt32AttributeData(SQL_OIC_LEVEL1));
    GetMessageSource()->SetVendorName(Kit::WString("Mock"));
}

Kit::IEnvironment* MockDriver::CreateEnvironment()
{
    // The driver keeps no pointer to the new environment.
    return new MockEnvironment(this);
}

Kit::UtilityFactory* MockDriver::CreateUtilityFactory()
{
    return new Kit::UtilityFactory();
}

} // namespace KitMock
