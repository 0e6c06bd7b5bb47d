#pragma once

#include "AttributeData.h"
#include "ILogger.h"

#include <cstdint>

namespace Kit {

class DSIMessageSource;
class IEnvironment;
class UtilityFactory;

// The process's one driver object, created by the driver's factory at start-up.
class IDriver {
public:
    virtual ~IDriver() = default;

    virtual IEnvironment* CreateEnvironment() = 0;
    virtual ILogger* GetDriverLog() = 0;
    virtual uint64_t GetInstanceID() const = 0;
    virtual DSIMessageSource* GetMessageSource() = 0;
    // Null when the key holds no value.
    virtual AttributeData* GetProperty(int32_t key) const = 0;
    virtual bool IsDriverUnloading() const = 0;
    virtual void SetDriverUnloadingFlag() = 0;
    virtual void SetInstanceID(uint64_t instanceId) = 0;
    // The caller owns the factory.
    virtual UtilityFactory* CreateUtilityFactory() = 0;
};

} // namespace Kit
