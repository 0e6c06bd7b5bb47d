#include "KConnection.h"

#include "ErrorException.h"
#include "KConstants.h"
#include "NeverDestroyed.h"
#include "NumberConverter.h"
#include "ParsedStatement.h"

#include <algorithm>
#include <memory>

namespace Kestova {

namespace {

constexpr int32_t NATIVE_INVALID_CONN_STRING_ATTR = 10101;
const char MASKED_PASSWORD[] = "********";

// Custom connection attributes.
enum CustomAttribute : int32_t {
    RESULT_BUFFER_SIZE_ATTR = 12001,
    DIRECT_BATCH_INSERT_ATTR = 12004,
    LOCALE_ATTR = 12011,
    DRIVER_IDENTIFICATION_ATTR = 12017,
    CLIENT_IDENTIFICATION_ATTR = 30002
};

const Kit::WString& JetClientName()
{
    static const Kit::NeverDestroyed<Kit::WString> name("Microsoft Jet");
    return *name;
}

[[noreturn]] void ThrowCustomPropertyNotFound(int32_t key)
{
    throw Kit::ErrorException(Kit::SQLState("20031"), Kit::ErrorException::KIT_COMPONENT,
                              Kit::WString("CustomPropNotFound"), {Kit::NumberConverter::ConvertInt32ToWString(key)});
}

const Kit::Variant* FindSetting(const Kit::DSIConnSettingRequestMap& settings, const Kit::WString& key)
{
    const auto it = settings.find(key);
    return it == settings.end() ? nullptr : &it->second;
}

std::string ValueForLog(const Kit::WString& key, const Kit::WString& value)
{
    return KConnection::isPasswordProp(key) ? std::string(MASKED_PASSWORD) : value.GetAsUTF8();
}

} // namespace

std::atomic<uint32_t> KConnection::s_counter{0};

KConnection::KConnection(Kit::IEnvironment* environment)
    : Kit::DSIConnection(environment, true), m_isConstructed(false), m_inEndTransaction(false)
{
    GetLog()->LogFunctionEntrance("Kestova", "KConnection", "KConnection");
    SetConnectionPropertyValues();
    m_isConstructed = true;
    LoadAliases();
    LoadValidConnectionProperties();
}

KConnection::~KConnection() = default;

void KConnection::LoadAliases()
{
    m_userAliases = {K_UID_KEY(), K_USER_KEY(), K_USERNAME_KEY()};
    m_serverAliases = {K_SERVERNAME_KEY(), K_SERVER_KEY(), K_HOST_KEY()};
    m_passwordAliases = {K_PWD_KEY(), K_PASSWORD_KEY()};
    m_labelAliases = {K_LABEL_KEY(), K_SESSION_LABEL_KEY()};
}

void KConnection::LoadValidConnectionProperties()
{
    const Kit::WString* const keys[] = {
        &K_DSN_KEY(), &K_SERVERNAME_KEY(), &K_PORT_KEY(), &K_UID_KEY(), &K_PWD_KEY(), &K_LOCALE_KEY(),
        &K_DATABASE_KEY(), &K_DRIVER_KEY(), &K_READONLY_KEY(), &K_LOG_LEVEL_KEY(), &K_LOG_PATH_KEY(),
        &K_TXN_ISOLATION_KEY(), &K_AUTOCOMMIT_KEY(), &K_USER_KEY(), &K_USERNAME_KEY(), &K_PASSWORD_KEY(),
        &K_SERVER_KEY(), &K_HOST_KEY(), &K_COLUMN_AS_CHAR_KEY(), &K_LABEL_KEY(), &K_DIRECT_BATCH_INSERT_KEY(),
        &K_RESULT_BUFFER_SIZE_KEY(), &K_THREE_PART_NAMING_KEY(), &K_CONVERT_SQUARE_BRACKET_IDENTIFIERS(),
        &K_ENFORCE_BATCH_INSERT_NULL_CONSTRAINTS(), &K_DESC_KEY(), &K_CONNSETTINGS_KEY(),
        &K_DRIVER_STRING_CONVERSIONS_KEY(), &K_CONNECTION_LOAD_BALANCE_KEY(), &K_BACKUP_SERVER_NODE_KEY(),
        &K_KERBEROS_SERVICE_NAME_KEY(), &K_KERBEROS_HOST_NAME_KEY(), &K_PREFERRED_ADDRESS_FAMILY_KEY(),
        &K_PROTOCOL_VERSION_KEY(), &K_SESSION_LABEL_KEY(), &K_TXN_READ_COMMITTED_KEY(), &K_USE35COPYFORMAT_KEY(),
        &K_SSL_MODE_KEY(), &K_SSL_ROOT_FILE_KEY(), &K_SSL_CERT_FILE_KEY(), &K_SSL_KEY_FILE_KEY()};
    for (const Kit::WString* key : keys) {
        AddKey(*key);
    }
}

void KConnection::AddKey(const Kit::WString& key)
{
    Kit::WString lower(key);
    m_validKeys.push_back(lower.ToLower());
}

void KConnection::UpdateConnectionSettings(const Kit::DSIConnSettingRequestMap& settings,
                                           Kit::DSIConnSettingResponseMap& missing)
{
    GetLog()->LogFunctionEntrance("Kestova", "KConnection", "UpdateConnectionSettings");
    LogSettings(settings);

    VerifyRequiredSetting(K_DATABASE_KEY(), settings, missing, true);
    const Kit::WString* const optionalKeys[] = {
        &K_PORT_KEY(), &K_LOCALE_KEY(), &K_COLUMN_AS_CHAR_KEY(), &K_TXN_ISOLATION_KEY(),
        &K_DIRECT_BATCH_INSERT_KEY(), &K_RESULT_BUFFER_SIZE_KEY(), &K_DRIVER_STRING_CONVERSIONS_KEY(),
        &K_CONNSETTINGS_KEY(), &K_BACKUP_SERVER_NODE_KEY(), &K_CONNECTION_LOAD_BALANCE_KEY(),
        &K_PREFERRED_ADDRESS_FAMILY_KEY(), &K_CONVERT_SQUARE_BRACKET_IDENTIFIERS(),
        &K_ENFORCE_BATCH_INSERT_NULL_CONSTRAINTS()};
    for (const Kit::WString* key : optionalKeys) {
        VerifyOptionalSetting(*key, settings, missing, true);
    }
    VerifyMulti(m_userAliases, settings, missing, false);
    VerifyMulti(m_serverAliases, settings, missing, true);
    VerifyMulti(m_passwordAliases, settings, missing, false);
    VerifyMulti(m_labelAliases, settings, missing, false);

    ValidateConnectionProperties(settings);
    LogMissingSettings(missing);
}

void KConnection::LogSettings(const Kit::DSIConnSettingRequestMap& settings)
{
    if (GetLog()->GetLogLevel() < Kit::LOG_INFO) {
        return;
    }
    for (const auto& [key, value] : settings) {
        GetLog()->LogInfo("Kestova", "KConnection", "UpdateConnectionSettings", "in: %s:%s, type %d",
                          key.GetAsUTF8().c_str(), ValueForLog(key, value.GetWStringValue()).c_str(),
                          static_cast<int>(value.GetType()));
    }
}

void KConnection::LogMissingSettings(const Kit::DSIConnSettingResponseMap& missing)
{
    if (GetLog()->GetLogLevel() < Kit::LOG_INFO) {
        return;
    }
    for (const auto& [key, setting] : missing) {
        GetLog()->LogInfo("Kestova", "KConnection", "UpdateConnectionSettings", "out %s", key.GetAsUTF8().c_str());
        const auto& values = setting->GetValues();
        const Kit::WString firstValue = values.empty() ? Kit::WString("") : values.front().GetWStringValue();
        GetLog()->LogInfo("Kestova", "KConnection", "UpdateConnectionSettings", "type %d, value: %s",
                          static_cast<int>(setting->GetKind()), ValueForLog(key, firstValue).c_str());
    }
}

void KConnection::ValidateConnectionProperties(const Kit::DSIConnSettingRequestMap& settings)
{
    for (const auto& entry : settings) {
        Kit::WString lower(entry.first);
        if (std::find(m_validKeys.begin(), m_validKeys.end(), lower.ToLower()) != m_validKeys.end()) {
            continue;
        }
        const Kit::WString text = Kit::WString("Invalid connection string attribute: ") + entry.first;
        const Kit::ErrorException warning(true, Kit::SQLState(SQL_INVALID_CONN_STRING_ATTR),
                                          NATIVE_INVALID_CONN_STRING_ATTR, text);
        if (Kit::IWarningListener* listener = GetWarningListener()) {
            listener->PostWarning(warning, Kit::SQLState(SQL_INVALID_CONN_STRING_ATTR));
        }
        GetLog()->LogWarning("Kestova", "KConnection", "ValidateConnectionProperties", "%s",
                             text.GetAsUTF8().c_str());
    }
}

std::string KConnection::GetUserSetting(const Kit::DSIConnSettingRequestMap& settings)
{
    const Kit::Variant* uid = FindSetting(settings, K_UID_KEY());
    if (uid != nullptr && !uid->GetWStringValue().IsEmpty()) {
        return uid->GetStringValue();
    }
    if (const Kit::Variant* user = FindSetting(settings, K_USER_KEY())) {
        return user->GetStringValue();
    }
    if (const Kit::Variant* userName = FindSetting(settings, K_USERNAME_KEY())) {
        return userName->GetStringValue();
    }
    return DEFAULT_USER;
}

std::string KConnection::GetPWDSetting(const Kit::DSIConnSettingRequestMap& settings)
{
    const Kit::Variant* pwd = FindSetting(settings, K_PWD_KEY());
    if (pwd != nullptr && !pwd->GetWStringValue().IsEmpty()) {
        return pwd->GetStringValue();
    }
    if (const Kit::Variant* password = FindSetting(settings, K_PASSWORD_KEY())) {
        return password->GetStringValue();
    }
    return DEFAULT_PASSWORD;
}

bool KConnection::isPasswordProp(const Kit::WString& key)
{
    return key.IsEqual(K_PWD_KEY(), false) || key.IsEqual(K_PASSWORD_KEY(), false);
}

bool KConnection::IsSensitiveAttribute(const Kit::WString& key)
{
    return Kit::DSIConnection::IsSensitiveAttribute(key) || isPasswordProp(key);
}

void KConnection::ToNativeSQL(const Kit::WString& sql, Kit::WString& nativeSql)
{
    GetLog()->LogFunctionEntrance("Kestova", "KConnection", "ToNativeSQL");
    nativeSql = Kit::WString(ParsedStatement(sql, m_settings.m_convertSquareBracketIdentifiers)._parsedStatement);
}

void KConnection::VerifyMulti(const std::vector<Kit::WString>& aliases, const Kit::DSIConnSettingRequestMap& settings,
                              Kit::DSIConnSettingResponseMap& missing, bool isRequired)
{
    Kit::WString key = aliases.front();
    for (const Kit::WString& alias : aliases) {
        if (settings.count(alias) != 0) {
            key = alias;
            break;
        }
    }
    if (isRequired) {
        VerifyRequiredSetting(key, settings, missing, true);
    } else {
        VerifyOptionalSetting(key, settings, missing, true);
    }
}

bool KConnection::IsCustomProperty(int32_t key)
{
    switch (key) {
    case RESULT_BUFFER_SIZE_ATTR:
    case DIRECT_BATCH_INSERT_ATTR:
    case LOCALE_ATTR:
    case DRIVER_IDENTIFICATION_ATTR:
    case CLIENT_IDENTIFICATION_ATTR:
        return true;
    default:
        return false;
    }
}

Kit::AttributeData* KConnection::GetCustomProperty(int32_t key)
{
    switch (key) {
    case RESULT_BUFFER_SIZE_ATTR:
        return m_settings.m_resultBufferSizeAttribute;
    case DIRECT_BATCH_INSERT_ATTR:
        return m_settings.m_directBatchInsertAttribute;
    case LOCALE_ATTR:
        return m_settings.m_localeAttribute;
    case DRIVER_IDENTIFICATION_ATTR:
        return m_settings.m_driverIdentificationAttribute;
    default:
        ThrowCustomPropertyNotFound(key);
    }
}

Kit::AttributeType KConnection::GetCustomPropertyType(int32_t key)
{
    switch (key) {
    case RESULT_BUFFER_SIZE_ATTR:
    case DIRECT_BATCH_INSERT_ATTR:
        return Kit::ATTR_UINT32;
    case LOCALE_ATTR:
    case DRIVER_IDENTIFICATION_ATTR:
    case CLIENT_IDENTIFICATION_ATTR:
        return Kit::ATTR_WSTRING;
    default:
        ThrowCustomPropertyNotFound(key);
    }
}

void KConnection::SetCustomProperty(int32_t key, Kit::AttributeData* value)
{
    std::unique_ptr<Kit::AttributeData> owned(value);
    switch (key) {
    case RESULT_BUFFER_SIZE_ATTR:
        m_settings.m_resultBufferSize = owned->GetUInt32Value();
        delete m_settings.m_resultBufferSizeAttribute;
        m_settings.m_resultBufferSizeAttribute = owned.release();
        return;
    case DIRECT_BATCH_INSERT_ATTR:
        m_settings.m_directBatchInsert = owned->GetUInt32Value() != 0;
        m_settings.m_directBatchInsertAttribute =
            m_settings.m_directBatchInsert ? m_settings.m_trueValue : m_settings.m_falseValue;
        return;
    case LOCALE_ATTR:
        m_settings.m_locale = owned->GetWStringValue().GetAsUTF8();
        delete m_settings.m_localeAttribute;
        m_settings.m_localeAttribute = owned.release();
        return;
    case DRIVER_IDENTIFICATION_ATTR:
        GetLog()->LogInfo("Kestova", "KConnection", "SetCustomProperty",
                          "Kestova driver identification attribute is read only.");
        return;
    case CLIENT_IDENTIFICATION_ATTR:
        if (owned->GetWStringValue() == JetClientName()) {
            m_settings.m_isJetClient = true;
            m_settings.m_columnsAsChar = true;
            GetLog()->LogInfo("Kestova", "KConnection", "SetCustomProperty", "Microsoft Jet !!!");
        }
        return;
    default:
        ThrowCustomPropertyNotFound(key);
    }
}

void KConnection::DoReset() {}

} // namespace Kestova
