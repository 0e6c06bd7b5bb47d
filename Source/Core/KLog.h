#pragma once

#include "DSILog.h"

#include <string>

// The log of one connection. It differs from the kit's file log in one rule: an invalid
// attribute identifier (HY092) is the application probing what the driver supports, so it is
// written as a warning, not as an error.
class KLog : public Kit::DSILog {
public:
    explicit KLog(const std::string& fileName) : Kit::DSILog(fileName) {}

    using Kit::DSILog::LogError;

    void LogError(const char* nameSpace, const char* className, const char* functionName,
                  const Kit::ErrorException& error) override;
};
