#pragma once

#include "AttributeData.h"
#include "ILogger.h"
#include "IWarningListener.h"
#include "WString.h"

#include <cstdint>

namespace Kit {

class DSIMessageSource;
class IConnection;
class IDataEngine;

// The object behind one statement handle.
class IStatement {
public:
    virtual ~IStatement() = default;

    virtual DSIMessageSource* GetMessageSource() = 0;
    virtual IWarningListener* GetWarningListener() = 0;
    virtual void RegisterWarningListener(IWarningListener* listener) = 0;
    // The caller owns the data engine.
    virtual IDataEngine* CreateDataEngine() = 0;
    virtual AttributeData* GetCustomProperty(int32_t key) = 0;
    virtual AttributeType GetCustomPropertyType(int32_t key) = 0;
    virtual ILogger* GetLog() = 0;
    // A supported value close to one IsValueSupported refused; the caller owns it.
    virtual AttributeData* GetNewSimilarValue(int32_t key, const AttributeData& value) = 0;
    virtual IConnection* GetParentConnection() = 0;
    virtual AttributeData* GetProperty(int32_t key) = 0;
    virtual bool IsCustomProperty(int32_t key) = 0;
    virtual bool IsValueSupported(int32_t key, const AttributeData& value) = 0;
    // The application named the statement's cursor (SQLSetCursorName).
    virtual void NotifyCursorNameChange(const WString& cursorName) = 0;
    // Takes ownership of value.
    virtual void SetCustomProperty(int32_t key, AttributeData* value) = 0;
    // Takes ownership of value.
    virtual void SetProperty(int32_t key, AttributeData* value) = 0;
    virtual void OnCancel() = 0;
    virtual void ClearCancel() = 0;
};

} // namespace Kit
