#pragma once

#include "DSIPropertyMap.h"
#include "IConnection.h"

#include <atomic>

namespace Kit {

// The kit's base of the connection object: the connection property map (attributes and
// SQLGetInfo answers) with the kit's defaults, the stored copy of the connection settings,
// the warning and transaction-state listeners, and the setting checks drivers use.
class DSIConnection : public IConnection {
public:
    // With setDefaults, every property starts at the kit's default value.
    DSIConnection(IEnvironment* environment, bool setDefaults);

    DSIMessageSource* GetMessageSource() override;
    IWarningListener* GetWarningListener() override { return m_warningListener; }
    void RegisterWarningListener(IWarningListener* listener) override { m_warningListener = listener; }
    AttributeData* GetCustomProperty(int32_t key) override;
    AttributeType GetCustomPropertyType(int32_t key) override;
    WString GetDataSourceName() override;
    IEnvironment* GetParentEnvironment() override { return m_environment; }
    AttributeData* GetProperty(int32_t key) override;
    bool IsCustomProperty(int32_t key) override;
    bool IsSensitiveAttribute(const WString& key) override;
    bool PromptDialog(DSIConnSettingResponseMap& missing, DSIConnSettingRequestMap& settings, void* parentWindow,
                      PromptType promptType) override;
    void RegisterTransactionStateListener(ITransactionStateListener* listener) override;
    void Reset() override;
    void SetCustomProperty(int32_t key, AttributeData* value) override;
    void SetProperty(int32_t key, AttributeData* value) override;
    void ToNativeSQL(const WString& sql, WString& nativeSql) override;
    void OnCancel() override { m_isCanceled = true; }
    void ClearCancel() override { m_isCanceled = false; }
    bool TakeTimeoutExpired() override { return false; }

    ITransactionStateListener* GetTransactionStateListener() const { return m_transactionListener; }
    bool IsCanceled() const { return m_isCanceled; }

protected:
    // Called by Reset when the application resets the connection for reuse.
    virtual void DoReset();

    // Enters key into missing when settings lack it.
    static void VerifyRequiredSetting(const WString& key, const DSIConnSettingRequestMap& settings,
                                      DSIConnSettingResponseMap& missing, bool markMissing);
    static void VerifyOptionalSetting(const WString& key, const DSIConnSettingRequestMap& settings,
                                      DSIConnSettingResponseMap& missing, bool markMissing);
    // The value of key; throws the required-setting error (28000) when settings lack it.
    static const Variant& GetRequiredSetting(const WString& key, const DSIConnSettingRequestMap& settings);
    // Null when settings lack key.
    static const Variant* GetOptionalSetting(const WString& key, const DSIConnSettingRequestMap& settings);

    void SetConnectionSettings(const DSIConnSettingRequestMap& settings) { m_connectionSettings = settings; }
    const DSIConnSettingRequestMap& GetConnectionSettings() const { return m_connectionSettings; }

private:
    void SetDefaultProperties();

    IEnvironment* m_environment;
    DSIPropertyMap m_properties;
    DSIConnSettingRequestMap m_connectionSettings;
    IWarningListener* m_warningListener = nullptr;
    ITransactionStateListener* m_transactionListener = nullptr;
    std::atomic<bool> m_isCanceled{false};
};

} // namespace Kit
