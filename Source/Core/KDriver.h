#pragma once

#include "CriticalSection.h"
#include "DSIDriver.h"
#include "DSILog.h"

#include <memory>

namespace Kestova {

// The driver log while a driver object exists, else null. Code without a handle to log
// through (the odbc.ini reader) writes here.
extern Kit::ILogger* g_log;

// Writes one line to g_log (namespace "Kestova") when it is set and its level admits the line.
void LogToDriver(Kit::LogLevel level, const char* className, const char* functionName, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The process's one driver object: fixes the driver-level properties, registers the driver's
// message file, owns the driver log and creates environments and the utility factory.
class KDriver : public Kit::DSIDriver {
public:
    KDriver();
    ~KDriver() override;
    KDriver(const KDriver&) = delete;
    KDriver& operator=(const KDriver&) = delete;

    Kit::IEnvironment* CreateEnvironment() override;
    // Created on first call, the same object ever after, from any thread.
    Kit::ILogger* GetDriverLog() override;
    Kit::UtilityFactory* CreateUtilityFactory() override;

private:
    void SetDriverPropertyValues();

    std::unique_ptr<Kit::DSILog> m_driverLog;
    Kit::CriticalSection m_logLock;
};

} // namespace Kestova
