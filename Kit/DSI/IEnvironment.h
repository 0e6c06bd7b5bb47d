#pragma once

#include "AttributeData.h"
#include "ILogger.h"
#include "IWarningListener.h"

#include <cstdint>

namespace Kit {

class DSIMessageSource;
class IConnection;
class IDriver;

// The object behind one environment handle.
class IEnvironment {
public:
    virtual ~IEnvironment() = default;

    virtual DSIMessageSource* GetMessageSource() = 0;
    virtual IWarningListener* GetWarningListener() = 0;
    virtual void RegisterWarningListener(IWarningListener* listener) = 0;
    // The caller owns the connection.
    virtual IConnection* CreateConnection() = 0;
    virtual ILogger* GetLog() = 0;
    virtual IDriver* GetParentDriver() = 0;
    virtual AttributeData* GetProperty(int32_t key) = 0;
    // Takes ownership of value.
    virtual void SetProperty(int32_t key, AttributeData* value) = 0;
};

} // namespace Kit
