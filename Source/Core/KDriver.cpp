/*
 * Sets up the process-wide driver object and the log that code without a handle writes to. The
 * constructor fixes the driver properties, registers the message file and, if g_log is still null,
 * points it at the driver log, which GetDriverLog creates on first use. LogToDriver then writes
 * through that pointer until the destructor clears it. The two factory methods log their entrance
 * and return a new object.
 */
#include "KDriver.h"

#include "DSIDriverPropertyKey.h"
#include "DSIMessageSource.h"
#include "KConstants.h"
#include "KEnvironment.h"
#include "KUtilityFactory.h"
#include "SettingReader.h"

#include <sqlext.h>

#include <cstdarg>

namespace Kestova {

Kit::ILogger* g_log = nullptr;

void LogToDriver(Kit::LogLevel level, const char* className, const char* functionName, const char* format, ...)
{
    // The pointer is read once, so the null test, the level test and the write all use the same
    // log.
    Kit::ILogger* log = g_log;
    // A higher log level admits more lines. The test comes before any argument handling, so a line
    // that is not wanted costs no formatting.
    if (log == nullptr || log->GetLogLevel() < level) {
        return;
    }
    va_list args;
    va_start(args, format);
    log->LogLine(level, "Kestova", className, functionName, format, args);
    va_end(args);
}

namespace {

const char* const DRIVER_FILE_NAME = "kestovaodbcw.so";
const char* const DRIVER_LOG_NAME = "kestova_driver.log";
const char* const MESSAGE_FILE = "KestovaMessages";
// Must stay equal to K_COMPONENT_ID: errors raised under that number find their message keys in
// the file registered under this one.
const int32_t DRIVER_COMPONENT = 101;

// The version as the application's encoding would carry it.
Kit::WString DriverVersion()
{
    const std::string narrow = K_DRIVER_VERSION().GetAsAnsiString();
    return Kit::WString(narrow.data(), narrow.size(), Kit::ENC_ANSI);
}

// Only an explicit "0" turns the clean-up in a forked child off.
uint32_t CleanupInForkChild()
{
    // The exact text is compared, so "00" or "false" gives 1 just as "1" does.
    return Kit::SettingReader::ReadSetting("CleanupInForkChild") == "0" ? 0 : 1;
}

} // namespace

KDriver::KDriver()
{
    SetDriverPropertyValues();
    Kit::DSIMessageSource* messages = GetMessageSource();
    messages->RegisterMessages(MESSAGE_FILE, {DRIVER_COMPONENT});
    messages->SetVendorName(Kit::WString("Kestova"));
    if (g_log == nullptr) {
        g_log = GetDriverLog();
    }
}

KDriver::~KDriver()
{
    // The body runs before m_driverLog is destroyed, so later LogToDriver calls find null rather
    // than a freed log.
    g_log = nullptr;
}

void KDriver::SetDriverPropertyValues()
{
    using Kit::AttributeData;
    SetProperty(Kit::DSI_DRIVER_ACTIVE_ENVIRONMENTS, AttributeData::MakeNewUInt16AttributeData(0));
    SetProperty(Kit::DSI_DRIVER_ASYNC_MODE, AttributeData::MakeNewUInt32AttributeData(SQL_AM_NONE));
    SetProperty(Kit::DSI_DRIVER_DRIVER_NAME, AttributeData::MakeNewWStringAttributeData(Kit::WString(DRIVER_FILE_NAME)));
    // Tells applications that this is not a driver that treats files as tables or catalogs.
    SetProperty(Kit::DSI_DRIVER_FILE_USAGE, AttributeData::MakeNewUInt16AttributeData(SQL_FILE_NOT_SUPPORTED));
    SetProperty(Kit::DSI_DRIVER_STANDARD_CLI_CONFORMANCE, AttributeData::MakeNewUInt32AttributeData(SQL_SCC_ISO92_CLI));
    SetProperty(Kit::DSI_DRIVER_KEEP_EXACT_NUMERIC_SCALE_ZEROS, AttributeData::MakeNewUInt32AttributeData(0));
    SetProperty(Kit::DSI_DRIVER_NATIVE_SQL_BEFORE_PREPARE, AttributeData::MakeNewInt32AttributeData(1));
    // Core: Level 1 would promise asynchronous execution and scrollable cursors, which the driver lacks.
    SetProperty(Kit::DSI_DRIVER_ODBC_INTERFACE_CONFORMANCE, AttributeData::MakeNewUInt32AttributeData(SQL_OIC_CORE));
    SetProperty(Kit::DSI_DRIVER_DRIVER_VER, AttributeData::MakeNewWStringAttributeData(DriverVersion()));
    SetProperty(Kit::DSI_DRIVER_XOPEN_CLI_YEAR, AttributeData::MakeNewWStringAttributeData(Kit::WString("1995")));
    SetProperty(Kit::DSI_DRIVER_RETRIEVE_ALL_COLUMNS, AttributeData::MakeNewInt16AttributeData(1));
    SetProperty(Kit::DSI_DRIVER_FILTER_CATALOG_ROWS, AttributeData::MakeNewUInt32AttributeData(0));
    SetProperty(Kit::DSI_DRIVER_SQL_CHAR_ENCODING, AttributeData::MakeNewInt16AttributeData(Kit::ENC_UTF8));
    SetProperty(Kit::DSI_DRIVER_SQL_WCHAR_ENCODING, AttributeData::MakeNewInt16AttributeData(Kit::ENC_UTF8));
    SetProperty(Kit::DSI_DRIVER_APPROX_NUMERIC_BINARY_PRECISION, AttributeData::MakeNewUInt32AttributeData(0));
    // Read only while the driver object is constructed; a later change of the setting does not
    // alter this property.
    SetProperty(Kit::DSI_DRIVER_CLEANUP_IN_FORK_CHILD, AttributeData::MakeNewUInt32AttributeData(CleanupInForkChild()));
}

Kit::IEnvironment* KDriver::CreateEnvironment()
{
    GetDriverLog()->LogFunctionEntrance("Kestova", "KDriver", "CreateEnvironment");
    // No pointer is kept here, so the caller owns the environment.
    return new KEnvironment(this);
}

Kit::ILogger* KDriver::GetDriverLog()
{
    // The lock covers both the test and the creation. Otherwise two first callers could each build
    // a log, and one would be left holding a pointer to the log the other replaced.
    Kit::CriticalSectionLock lock(m_logLock);
    if (!m_driverLog) {
        m_driverLog = std::make_unique<Kit::DSILog>(DRIVER_LOG_NAME);
    }
    return m_driverLog.get();
}

Kit::UtilityFactory* KDriver::CreateUtilityFactory()
{
    GetDriverLog()->LogFunctionEntrance("Kestova", "KDriver", "CreateUtilityFactory");
    return new KUtilityFactory();
}

} // namespace Kestova
