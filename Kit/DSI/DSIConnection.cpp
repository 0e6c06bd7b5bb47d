/*
 * Holds what a driver's connection object inherits: a property map, a stored copy of the
 * connection settings, and default answers for the hooks a driver may override. Construction can
 * fill the map from the kit's table and then from the driver's own name and version. The setting
 * checks work on the maps passed to them rather than on the stored copy, which GetDataSourceName
 * reads. Custom properties are refused until a driver overrides the methods for them.
 */
#include "DSIConnection.h"

#include "DSIConnPropertyKey.h"
#include "DSIConnectionDefaults.h"
#include "DSIDriverPropertyKey.h"
#include "ErrorException.h"
#include "IDriver.h"
#include "IEnvironment.h"
#include "NeverDestroyed.h"
#include "NumberConverter.h"

namespace Kit {
namespace {

// The settings map compares keys without regard to case, so this also finds an entry spelled
// "dsn".
const NeverDestroyed<WString> DSN_KEY("DSN");

// Being noreturn lets the custom property getters end in this call without a return value.
[[noreturn]] void ThrowCustomPropertyNotFound(int32_t key)
{
    throw ErrorException(DIAG_INVALID_ATTR_OPT_ID, ErrorException::KIT_COMPONENT, WString("CustomPropNotFound"),
                         {NumberConverter::ConvertInt32ToWString(key)});
}

// Only presence counts: a key with an empty value is not missing. A repeated call for the same
// missing key replaces its entry, so REQUIRED followed by OPTIONAL leaves OPTIONAL.
void VerifySetting(const WString& key, const DSIConnSettingRequestMap& settings,
                   DSIConnSettingResponseMap& missing, bool markMissing, ConnectionSetting::Kind kind)
{
    if (markMissing && settings.count(key) == 0)
        missing[key] = std::make_unique<ConnectionSetting>(kind);
}

} // namespace

DSIConnection::DSIConnection(IEnvironment* environment, bool setDefaults) : m_environment(environment)
{
    if (setDefaults)
        SetDefaultProperties();
}

void DSIConnection::SetDefaultProperties()
{
    // The table must come first, because it also has rows for the driver name and version set
    // below.
    SetConnectionPropertyDefaults(m_properties);
    // the driver-wide name and version answer on every connection
    const IDriver* driver = m_environment->GetParentDriver();
    // The connection's map gets its own clone, as the driver keeps owning the original.
    if (const AttributeData* name = driver->GetProperty(DSI_DRIVER_DRIVER_NAME))
        m_properties.Set(DSI_DRIVER_NAME, name->Clone());
    if (const AttributeData* version = driver->GetProperty(DSI_DRIVER_DRIVER_VER))
        m_properties.Set(DSI_DRIVER_VER, version->Clone());
}

DSIMessageSource* DSIConnection::GetMessageSource()
{
    return m_environment->GetMessageSource();
}

AttributeData* DSIConnection::GetCustomProperty(int32_t key)
{
    ThrowCustomPropertyNotFound(key);
}

AttributeType DSIConnection::GetCustomPropertyType(int32_t key)
{
    ThrowCustomPropertyNotFound(key);
}

WString DSIConnection::GetDataSourceName()
{
    const auto it = m_connectionSettings.find(*DSN_KEY);
    return it == m_connectionSettings.end() ? WString("") : it->second.GetWStringValue();
}

AttributeData* DSIConnection::GetProperty(int32_t key)
{
    return m_properties.Get(key);
}

// A driver with custom properties overrides this together with the two getters and
// SetCustomProperty, which throw for every key here.
bool DSIConnection::IsCustomProperty(int32_t)
{
    return false;
}

bool DSIConnection::IsSensitiveAttribute(const WString& key)
{
    return key.IsEqual(WString("UID"), false) || key.IsEqual(WString("PWD"), false);
}

bool DSIConnection::PromptDialog(DSIConnSettingResponseMap&, DSIConnSettingRequestMap&, void*, PromptType)
{
    return false;
}

void DSIConnection::RegisterTransactionStateListener(ITransactionStateListener* listener)
{
    m_transactionListener = listener;
}

void DSIConnection::Reset()
{
    DoReset();
}

void DSIConnection::DoReset()
{
}

void DSIConnection::SetCustomProperty(int32_t key, AttributeData* value)
{
    // The caller has handed value over, so it is freed before the throw, which would otherwise
    // leak it.
    delete value;
    ThrowCustomPropertyNotFound(key);
}

void DSIConnection::SetProperty(int32_t key, AttributeData* value)
{
    m_properties.Set(key, value);
}

void DSIConnection::ToNativeSQL(const WString& sql, WString& nativeSql)
{
    nativeSql = sql;
}

void DSIConnection::VerifyRequiredSetting(const WString& key, const DSIConnSettingRequestMap& settings,
                                          DSIConnSettingResponseMap& missing, bool markMissing)
{
    VerifySetting(key, settings, missing, markMissing, ConnectionSetting::REQUIRED);
}

void DSIConnection::VerifyOptionalSetting(const WString& key, const DSIConnSettingRequestMap& settings,
                                          DSIConnSettingResponseMap& missing, bool markMissing)
{
    VerifySetting(key, settings, missing, markMissing, ConnectionSetting::OPTIONAL);
}

const Variant& DSIConnection::GetRequiredSetting(const WString& key, const DSIConnSettingRequestMap& settings)
{
    const auto it = settings.find(key);
    if (it == settings.end())
        throw ErrorException(DIAG_INVALID_AUTH_SPEC, ErrorException::KIT_COMPONENT, WString("DSIReqSettingNotFound"),
                             {key});
    // The reference points into settings and is valid only while that entry exists.
    return it->second;
}

const Variant* DSIConnection::GetOptionalSetting(const WString& key, const DSIConnSettingRequestMap& settings)
{
    const auto it = settings.find(key);
    return it == settings.end() ? nullptr : &it->second;
}

} // namespace Kit
