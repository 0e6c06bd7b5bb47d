#pragma once

#include "ILogger.h"

namespace KitMock {

// The mock's logs write nothing: the tests read diagnostics, not log files.
class MockLog : public Kit::ILogger {
public:
    Kit::LogLevel GetLogLevel() const override { return Kit::LOG_OFF; }
    void SetLogLevel(Kit::LogLevel) override {}
    void LogLine(Kit::LogLevel, const char*, const char*, const char*, const char*, va_list) override {}
    void LogFunctionEntrance(const char*, const char*, const char*) override {}
    void LogError(const char*, const char*, const char*, const Kit::ErrorException&) override {}
};

} // namespace KitMock
