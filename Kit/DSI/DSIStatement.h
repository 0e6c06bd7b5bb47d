#pragma once

#include "DSIPropertyMap.h"
#include "IStatement.h"

#include <atomic>

namespace Kit {

// The kit's base of the statement object: the statement attributes with the kit's defaults
// (a forward-only, read-only cursor), the warning listener and the cancel flag.
class DSIStatement : public IStatement {
public:
    DSIStatement(IConnection* connection, bool setDefaults);

    DSIMessageSource* GetMessageSource() override;
    IWarningListener* GetWarningListener() override { return m_warningListener; }
    void RegisterWarningListener(IWarningListener* listener) override { m_warningListener = listener; }
    AttributeData* GetCustomProperty(int32_t key) override;
    AttributeType GetCustomPropertyType(int32_t key) override;
    ILogger* GetLog() override;
    AttributeData* GetNewSimilarValue(int32_t key, const AttributeData& value) override;
    IConnection* GetParentConnection() override { return m_connection; }
    AttributeData* GetProperty(int32_t key) override;
    bool IsCustomProperty(int32_t key) override;
    bool IsValueSupported(int32_t key, const AttributeData& value) override;
    // The kit only keeps the name; a driver that acts on it overrides this.
    void NotifyCursorNameChange(const WString&) override {}
    void SetCustomProperty(int32_t key, AttributeData* value) override;
    void SetProperty(int32_t key, AttributeData* value) override;
    void OnCancel() override { m_isCanceled = true; }
    void ClearCancel() override { m_isCanceled = false; }

    bool IsCanceled() const { return m_isCanceled; }

private:
    void SetDefaultProperties();

    IConnection* m_connection;
    DSIPropertyMap m_properties;
    IWarningListener* m_warningListener = nullptr;
    std::atomic<bool> m_isCanceled{false};
};

} // namespace Kit
