#pragma once

#include "DSIPropertyMap.h"
#include "IDriver.h"

#include <atomic>
#include <memory>

namespace Kit {

// The kit's base of the driver object: the driver property map with the kit's defaults, the
// driver's message source and its instance identifier.
class DSIDriver : public IDriver {
public:
    DSIDriver();
    ~DSIDriver() override;

    uint64_t GetInstanceID() const override { return m_instanceId; }
    DSIMessageSource* GetMessageSource() override;
    AttributeData* GetProperty(int32_t key) const override;
    bool IsDriverUnloading() const override { return m_isUnloading; }
    void SetDriverUnloadingFlag() override { m_isUnloading = true; }
    void SetInstanceID(uint64_t instanceId) override { m_instanceId = instanceId; }

protected:
    // Takes ownership of value.
    void SetProperty(int32_t key, AttributeData* value);

private:
    DSIPropertyMap m_properties;
    std::unique_ptr<DSIMessageSource> m_messageSource;
    uint64_t m_instanceId = 0;
    std::atomic<bool> m_isUnloading{false};
};

} // namespace Kit
