#pragma once

#include "AttributeData.h"
#include "ConnectionSetting.h"
#include "ILogger.h"
#include "ITransactionStateListener.h"
#include "IWarningListener.h"

#include <cstdint>
#include <string>

namespace Kit {

class DSIMessageSource;
class IEnvironment;
class IStatement;

// How SQLDriverConnect asked to complete missing settings.
enum PromptType { PROMPT_COMPLETE, PROMPT_COMPLETE_REQUIRED, PROMPT_ALWAYS };

// The object behind one connection handle.
class IConnection {
public:
    virtual ~IConnection() = default;

    virtual DSIMessageSource* GetMessageSource() = 0;
    virtual IWarningListener* GetWarningListener() = 0;
    virtual void RegisterWarningListener(IWarningListener* listener) = 0;
    virtual void BeginTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Connect(const DSIConnSettingRequestMap& settings) = 0;
    // The caller owns the statement.
    virtual IStatement* CreateStatement() = 0;
    virtual void Disconnect() = 0;
    virtual AttributeData* GetCustomProperty(int32_t key) = 0;
    virtual AttributeType GetCustomPropertyType(int32_t key) = 0;
    virtual WString GetDataSourceName() = 0;
    virtual std::string GetLocale() = 0;
    virtual ILogger* GetLog() = 0;
    virtual IEnvironment* GetParentEnvironment() = 0;
    virtual AttributeData* GetProperty(int32_t key) = 0;
    virtual bool IsCustomProperty(int32_t key) = 0;
    virtual bool IsSensitiveAttribute(const WString& key) = 0;
    // True when a dialog completed the settings; the driver may never show one.
    virtual bool PromptDialog(DSIConnSettingResponseMap& missing, DSIConnSettingRequestMap& settings,
                              void* parentWindow, PromptType promptType) = 0;
    virtual void RegisterTransactionStateListener(ITransactionStateListener* listener) = 0;
    virtual void Reset() = 0;
    virtual void Rollback() = 0;
    // Takes ownership of value.
    virtual void SetCustomProperty(int32_t key, AttributeData* value) = 0;
    // Takes ownership of value.
    virtual void SetProperty(int32_t key, AttributeData* value) = 0;
    virtual void ToNativeSQL(const WString& sql, WString& nativeSql) = 0;
    virtual void UpdateConnectionSettings(const DSIConnSettingRequestMap& settings,
                                          DSIConnSettingResponseMap& missing) = 0;
    virtual void OnCancel() = 0;
    virtual void ClearCancel() = 0;
    // Whether a wait for the server ran out (the login or connection timeout) since the last
    // call; the wait's failure itself comes as the call's error.
    virtual bool TakeTimeoutExpired() = 0;
};

} // namespace Kit
