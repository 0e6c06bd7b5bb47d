#pragma once

#include "DSIPropertyMap.h"
#include "IEnvironment.h"

namespace Kit {

// The kit's base of the environment object: the environment property map with the kit's
// defaults, and the warning listener of the environment handle.
class DSIEnvironment : public IEnvironment {
public:
    explicit DSIEnvironment(IDriver* driver);

    DSIMessageSource* GetMessageSource() override;
    IWarningListener* GetWarningListener() override { return m_warningListener; }
    void RegisterWarningListener(IWarningListener* listener) override { m_warningListener = listener; }
    ILogger* GetLog() override;
    IDriver* GetParentDriver() override { return m_driver; }
    AttributeData* GetProperty(int32_t key) override;
    void SetProperty(int32_t key, AttributeData* value) override;

private:
    IDriver* m_driver;
    IWarningListener* m_warningListener = nullptr;
    DSIPropertyMap m_properties;
};

} // namespace Kit
