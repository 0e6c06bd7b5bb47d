/*
 * Keeps the driver-wide properties and the message source behind a driver object. The constructor
 * gives each property a default, which a derived driver replaces through SetProperty in its own
 * constructor or later. Timing matters for some of them: the singleton reads the encodings once at
 * start-up, and a connection built with defaults clones the driver name and version as it is
 * constructed.
 */
#include "DSIDriver.h"

#include "DSIDriverPropertyKey.h"
#include "DSIMessageSource.h"

#include <sqlext.h>

namespace Kit {

DSIDriver::DSIDriver() : m_messageSource(new DSIMessageSource())
{
    SetProperty(DSI_DRIVER_ACTIVE_ENVIRONMENTS, AttributeData::MakeNewUInt16AttributeData(0));
    SetProperty(DSI_DRIVER_ASYNC_MODE, AttributeData::MakeNewUInt32AttributeData(SQL_AM_NONE));
    SetProperty(DSI_DRIVER_DRIVER_NAME, AttributeData::MakeNewWStringAttributeData(WString("")));
    SetProperty(DSI_DRIVER_DRIVER_ODBC_VER, AttributeData::MakeNewWStringAttributeData(WString("03.52")));
    // A version the driver sets after a connection was built does not reach that connection, which
    // holds a clone.
    SetProperty(DSI_DRIVER_DRIVER_VER, AttributeData::MakeNewWStringAttributeData(WString("01.00.0000")));
    SetProperty(DSI_DRIVER_FILE_USAGE, AttributeData::MakeNewUInt16AttributeData(SQL_FILE_NOT_SUPPORTED));
    SetProperty(DSI_DRIVER_NATIVE_SQL_BEFORE_PREPARE, AttributeData::MakeNewInt32AttributeData(0));
    SetProperty(DSI_DRIVER_ODBC_INTERFACE_CONFORMANCE, AttributeData::MakeNewUInt32AttributeData(SQL_OIC_CORE));
    SetProperty(DSI_DRIVER_RETRIEVE_ALL_COLUMNS, AttributeData::MakeNewInt16AttributeData(0));
    SetProperty(DSI_DRIVER_STANDARD_CLI_CONFORMANCE, AttributeData::MakeNewUInt32AttributeData(SQL_SCC_ISO92_CLI));
    // Stored as Int16 because the singleton reads both encodings with GetInt16Value and casts the
    // result to EncodingType.
    SetProperty(DSI_DRIVER_SQL_CHAR_ENCODING, AttributeData::MakeNewInt16AttributeData(0));
    SetProperty(DSI_DRIVER_SQL_WCHAR_ENCODING, AttributeData::MakeNewInt16AttributeData(0));
    SetProperty(DSI_DRIVER_XOPEN_CLI_YEAR, AttributeData::MakeNewWStringAttributeData(WString("1995")));
    SetProperty(DSI_DRIVER_FILTER_CATALOG_ROWS, AttributeData::MakeNewUInt32AttributeData(1));
    SetProperty(DSI_DRIVER_KEEP_EXACT_NUMERIC_SCALE_ZEROS, AttributeData::MakeNewUInt32AttributeData(1));
    SetProperty(DSI_DRIVER_APPROX_NUMERIC_BINARY_PRECISION, AttributeData::MakeNewUInt32AttributeData(1));
    SetProperty(DSI_DRIVER_CLEANUP_IN_FORK_CHILD, AttributeData::MakeNewUInt32AttributeData(1));
}

// Defaulted here, where DSIMessageSource.h is included, because the unique_ptr member needs the
// complete type to delete it.
DSIDriver::~DSIDriver() = default;

DSIMessageSource* DSIDriver::GetMessageSource()
{
    return m_messageSource.get();
}

AttributeData* DSIDriver::GetProperty(int32_t key) const
{
    return m_properties.Get(key);
}

void DSIDriver::SetProperty(int32_t key, AttributeData* value)
{
    m_properties.Set(key, value);
}

} // namespace Kit
