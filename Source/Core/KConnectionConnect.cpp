#include "KConnection.h"

#include "DSIConnPropertyKey.h"
#include "DSIPropertyUtilities.h"
#include "ErrorException.h"
#include "KConstants.h"
#include "KServerAddress.h"
#include "KText.h"
#include "SettingReader.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestova {

namespace {

constexpr uint32_t DEFAULT_RESULT_BUFFER_SIZE = 131072;
constexpr size_t DBMS_VERSION_LENGTH = 10;
const char CLIENT_TYPE[] = "ODBC Driver";

std::optional<Kit::WString> Optional(const Kit::DSIConnSettingRequestMap& settings, const Kit::WString& key)
{
    const auto it = settings.find(key);
    if (it == settings.end()) {
        return std::nullopt;
    }
    return it->second.GetWStringValue();
}

std::optional<std::string> OptionalText(const Kit::DSIConnSettingRequestMap& settings, const Kit::WString& key)
{
    const std::optional<Kit::WString> value = Optional(settings, key);
    return value ? std::optional<std::string>(value->GetAsUTF8()) : std::nullopt;
}

std::string TextOr(const Kit::DSIConnSettingRequestMap& settings, const Kit::WString& key, const char* fallback)
{
    return OptionalText(settings, key).value_or(fallback);
}

bool OptionOr(const Kit::DSIConnSettingRequestMap& settings, const Kit::WString& key, const char* fallback)
{
    return IsTrueOption(TextOr(settings, key, fallback));
}

bool IsNonEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }

// A number setting that does not read names itself, so that the user knows what to correct.
uint32_t UInt32Setting(const Kit::Variant& value, const Kit::WString& key)
{
    try {
        return value.GetUInt32Value();
    } catch (const Kit::ErrorException& error) {
        throw Kit::ErrorException(error.GetStateKey(), K_COMPONENT_ID, K_INVALID_NUMBER_SETTING_MSGID(),
                                  {key, value.GetWStringValue()});
    }
}

// Without a file of its own, verification looks for the client library's default root file.
bool MissesDefaultRootCertificate(const std::string& sslMode, const std::optional<std::string>& caFile,
                                  const Kit::WString& errorText)
{
    return sslMode.compare(0, 6, "verify") == 0 && !IsNonEmpty(caFile) &&
           errorText.GetAsUTF8().find(".kesh/root.crt") != std::string::npos;
}

bool IsWritableFolder(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

// "v" and three dot-separated decimal numbers; whatever follows the third number is ignored.
bool ReadVersionNumbers(const std::string& text, int (&numbers)[3])
{
    size_t at = 1;
    if (text.empty() || text[0] != 'v') {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != '.') {
                return false;
            }
            ++at;
        }
        const size_t start = at;
        long value = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && value < 100000000) {
            value = value * 10 + (text[at++] - '0');
        }
        if (at == start) {
            return false;
        }
        numbers[i] = static_cast<int>(value);
    }
    return true;
}

} // namespace

// The values one Connect reads from the settings that the session options do not keep.
struct KConnection::ServerSettings {
    std::string primaryHost;
    std::string primaryPort;
    std::string sslMode;
    std::optional<std::string> sslCaFile;
    std::optional<std::string> sslKeyFile;
    std::optional<std::string> sslCertFile;
    std::string kerberosServiceName;
    std::string kerberosHostName;
    std::optional<std::string> protocolVersion;
    std::optional<std::string> preferredAddressFamily;
    std::string user;
    std::string password;
    bool hasLabel = false;
};

void KConnection::Connect(const Kit::DSIConnSettingRequestMap& settings)
{
    GetLog()->LogFunctionEntrance("Kestova", "KConnection", "Connect");
    m_settings.m_pgConnection.SetLog(GetLog());
    SetConnectionSettings(settings);

    ServerSettings server;
    ReadSettings(settings, server);
    OpenSession(server);
    // The session's own statements still belong to the login.
    const int loginTimeout = TimeoutSeconds(Kit::DSI_CONN_LOGIN_TIMEOUT);
    const int connectionTimeout = TimeoutSeconds(Kit::DSI_CONN_CONNECTION_TIMEOUT);
    m_settings.m_pgConnection.SetWaitTimeout(loginTimeout > 0 ? loginTimeout : connectionTimeout);
    try {
        SetUpSession(settings, server);
        m_settings.m_pgConnection.SetWaitTimeout(connectionTimeout);
    } catch (...) {
        // The application is told the connect failed: it must not keep a session it cannot see.
        Disconnect();
        throw;
    }
}

void KConnection::ReadSettings(const Kit::DSIConnSettingRequestMap& settings, ServerSettings& server)
{
    m_settings.m_database = GetRequiredSetting(K_DATABASE_KEY(), settings).GetStringValue();

    const std::optional<std::string> serverName = OptionalText(settings, K_SERVERNAME_KEY());
    const std::optional<std::string> host = OptionalText(settings, K_HOST_KEY());
    const std::optional<std::string> serverKey = OptionalText(settings, K_SERVER_KEY());
    if (serverName) {
        server.primaryHost = *serverName;
    } else if (IsNonEmpty(host)) {
        server.primaryHost = *host;
    } else if (IsNonEmpty(serverKey)) {
        server.primaryHost = *serverKey;
    } else {
        server.primaryHost = GetRequiredSetting(K_SERVERNAME_KEY(), settings).GetStringValue();
    }
    server.primaryPort = TextOr(settings, K_PORT_KEY(), DEFAULT_PORT);

    Kit::WString sslMode = Optional(settings, K_SSL_MODE_KEY()).value_or(Kit::WString(DEFAULT_SSL_MODE));
    server.sslMode = sslMode.ToLower().GetAsUTF8();
    server.sslCaFile = OptionalText(settings, K_SSL_ROOT_FILE_KEY());
    server.sslKeyFile = OptionalText(settings, K_SSL_KEY_FILE_KEY());
    server.sslCertFile = OptionalText(settings, K_SSL_CERT_FILE_KEY());

    m_settings.m_locale = TextOr(settings, K_LOCALE_KEY(), DEFAULT_LOCALE);
    m_settings.m_columnsAsChar =
        OptionOr(settings, K_COLUMN_AS_CHAR_KEY(), DEFAULT_COLUMN_AS_CHAR) || m_settings.m_isJetClient;
    m_settings.SetStringConversions(Optional(settings, K_DRIVER_STRING_CONVERSIONS_KEY())
                                        .value_or(Kit::WString(DEFAULT_STRING_CONVERSION_MODE)));

    std::optional<Kit::WString> isolation = Optional(settings, K_TXN_ISOLATION_KEY());
    if (!isolation) {
        isolation = Optional(settings, K_TXN_READ_COMMITTED_KEY());
    }
    m_settings.m_transactionIsolation = isolation ? ParseIsolation(*isolation) : 0;

    std::optional<std::string> label = OptionalText(settings, K_LABEL_KEY());
    if (!label) {
        label = OptionalText(settings, K_SESSION_LABEL_KEY());
    }
    server.hasLabel = label.has_value();
    if (label) {
        m_settings.m_sessionLabel = *label;
    }

    m_settings.m_backupServerNode = TextOr(settings, K_BACKUP_SERVER_NODE_KEY(), DEFAULT_BACKUP_SERVER_NODE);
    if (!m_settings.m_backupServerNode.empty()) {
        m_settings.m_hasBackupServerNodes = true;
    }

    m_settings.m_connectionLoadBalance =
        OptionOr(settings, K_CONNECTION_LOAD_BALANCE_KEY(), DEFAULT_CONNECTION_LOAD_BALANCE);
    m_settings.m_directBatchInsert = OptionOr(settings, K_DIRECT_BATCH_INSERT_KEY(), DEFAULT_DIRECT_BATCH);
    m_settings.m_threePartNaming = OptionOr(settings, K_THREE_PART_NAMING_KEY(), DEFAULT_THREE_PART_NAMING);
    m_settings.m_convertSquareBracketIdentifiers =
        OptionOr(settings, K_CONVERT_SQUARE_BRACKET_IDENTIFIERS(), DEFAULT_CONVERT_SQUARE_BRACKET_IDENTIFIERS);
    m_settings.m_enforceBatchInsertNullConstraints =
        OptionOr(settings, K_ENFORCE_BATCH_INSERT_NULL_CONSTRAINTS(), DEFAULT_ENFORCE_BATCH_INSERT_NULL_CONSTRAINTS);
    const Kit::Variant* bufferSize = GetOptionalSetting(K_RESULT_BUFFER_SIZE_KEY(), settings);
    m_settings.m_resultBufferSize =
        bufferSize ? UInt32Setting(*bufferSize, K_RESULT_BUFFER_SIZE_KEY()) : DEFAULT_RESULT_BUFFER_SIZE;

    server.kerberosServiceName = TextOr(settings, K_KERBEROS_SERVICE_NAME_KEY(), DEFAULT_KERBEROS_SERVICE_NAME);
    server.kerberosHostName = OptionalText(settings, K_KERBEROS_HOST_NAME_KEY()).value_or(server.primaryHost);
    server.protocolVersion = OptionalText(settings, K_PROTOCOL_VERSION_KEY());
    server.preferredAddressFamily = OptionalText(settings, K_PREFERRED_ADDRESS_FAMILY_KEY());
    server.user = GetUserSetting(settings);
    server.password = GetPWDSetting(settings);
}

void KConnection::OpenSession(const ServerSettings& server)
{
    std::vector<KServerAddress> attempts = {{server.primaryHost, server.primaryPort}};
    if (m_settings.m_hasBackupServerNodes) {
        const std::vector<KServerAddress> nodes =
            ParseBackupServerNodes(m_settings.m_backupServerNode, server.primaryPort);
        attempts.insert(attempts.end(), nodes.begin(), nodes.end());
    }
    // Checked before the first attempt: a bad port would otherwise only show when its node's turn came.
    for (const KServerAddress& address : attempts) {
        if (!address.HasUsablePort()) {
            throw Kit::ErrorException(Kit::DIAG_UNABLE_TO_ESTABLISH_CONN, K_COMPONENT_ID, K_INVALID_PORT_MSGID(),
                                      {Kit::WString(address.port), Kit::WString(address.host)});
        }
    }
    // Only a server that gives no answer moves on to the next node; an error answer ends the connect.
    for (const KServerAddress& address : attempts) {
        if (TryServer(server, address.host, address.port)) {
            break;
        }
    }
    if (!HasSession()) {
        const Kit::WString& text = m_settings.m_pgConnection.GetErrorText();
        throw Kit::ErrorException(Kit::DIAG_UNABLE_TO_ESTABLISH_CONN, K_COMPONENT_ID,
                                  MissesDefaultRootCertificate(server.sslMode, server.sslCaFile, text)
                                      ? K_NO_ROOT_CERTIFICATE_MSGID()
                                      : K_CONNECT_FAILED_MSGID(),
                                  {text});
    }
}

bool KConnection::TryServer(const ServerSettings& server, const std::string& host, const std::string& port)
{
    Kit::ILogger* log = GetLog();
    KPGConnection& connection = m_settings.m_pgConnection;
    if (log->GetLogLevel() >= Kit::LOG_INFO) {
        log->LogInfo("Kestova", "KConnection", "Connect", "Connect to host %s:%s, db %s", host.c_str(),
                     port.c_str(), m_settings.m_database.c_str());
    }
    connection.Setup(host, port, m_settings.m_database, server.user, server.password);
    connection.SetConnectTimeout(TimeoutSeconds(Kit::DSI_CONN_LOGIN_TIMEOUT));
    if (server.hasLabel) {
        connection.SetSessionLabel(m_settings.m_sessionLabel);
    }
    connection.SetSSLMode(server.sslMode);
    if (server.sslCaFile) {
        connection.SetSSLClientCaFile(*server.sslCaFile);
    }
    if (server.sslKeyFile) {
        connection.SetSSLClientKeyFile(*server.sslKeyFile);
    }
    if (server.sslCertFile) {
        connection.SetSSLClientCertFile(*server.sslCertFile);
    }
    connection.SetKerberosServiceName(server.kerberosServiceName);
    if (server.protocolVersion) {
        if (log->GetLogLevel() >= Kit::LOG_INFO) {
            log->LogInfo("Kestova", "KConnection", "Connect", "in_ConnSettings: Protocol version is manually set to %s",
                         server.protocolVersion->c_str());
        }
        connection.SetProtocolVersion(*server.protocolVersion);
    }
    connection.SetKerberosHostName(server.kerberosHostName);
    connection.SetClientType(CLIENT_TYPE);
    connection.SetClientVersion(K_DRIVER_VERSION().GetAsUTF8());
    if (m_settings.m_connectionLoadBalance) {
        connection.SetConnectionLoadBalancing(1);
    }
    if (server.preferredAddressFamily) {
        connection.SetPreferredAddressFamily(*server.preferredAddressFamily);
    }
    return connection.Connect();
}

void KConnection::SetUpSession(const Kit::DSIConnSettingRequestMap& settings, const ServerSettings& server)
{
    KPGConnection& connection = m_settings.m_pgConnection;
    if (IsNonEmpty(OptionalText(settings, K_LOCALE_KEY()))) {
        connection.SetClientLocale(m_settings.m_locale);
    }
    if (GetOptionalSetting(K_RESULT_BUFFER_SIZE_KEY(), settings)) {
        connection.SetResultBufferSize(m_settings.m_resultBufferSize);
    }
    if (const std::optional<Kit::WString> connSettings = Optional(settings, K_CONNSETTINGS_KEY())) {
        RunConnSettings(*connSettings);
    }

    const Kit::WString disableCopyLocal(Kit::SettingReader::ReadSetting("DisableCopyLocal"));
    if (disableCopyLocal == Kit::WString("1") || disableCopyLocal.IsEqual(Kit::WString("true"), false)) {
        m_settings.m_disableCopyLocal = true;
    }
    connection.SetDisableCopyLocal(m_settings.m_disableCopyLocal);

    ApplyAutocommit(settings);
    Kit::DSIPropertyUtilities::SetReadOnly(this, OptionOr(settings, K_READONLY_KEY(), DEFAULT_READONLY));
    SetConnectionEstablishedValues(server.primaryHost, server.user);
    connection.PostAndClearNotices(GetWarningListener());
    WarnOfUnusableLogFolder();
}

// The log opens its file only when it first writes, and a log never fails its caller: without
// this the user would see no log and no reason.
void KConnection::WarnOfUnusableLogFolder()
{
    if (GetLog()->GetLogLevel() == Kit::LOG_OFF) {
        return;
    }
    const std::string folder = Kit::SettingReader::ReadSetting("LogPath");
    if (folder.empty() || IsWritableFolder(folder)) {
        return;
    }
    GetWarningListener()->PostWarning(
        Kit::ErrorException(Kit::DIAG_GENERAL_WARNING, K_COMPONENT_ID, K_LOG_FOLDER_UNUSABLE_MSGID(),
                            {Kit::WString(folder)}),
        Kit::DIAG_GENERAL_WARNING);
}

void KConnection::RunConnSettings(const Kit::WString& connSettings)
{
    Kit::ILogger* log = GetLog();
    const bool logsInfo = log->GetLogLevel() >= Kit::LOG_INFO;
    if (logsInfo) {
        log->LogInfo("Kestova", "KConnection", "Connect", "in_ConnSettings: %s", connSettings.GetAsUTF8().c_str());
    }
    if (connSettings.IsEmpty()) {
        return;
    }
    // Only blanks and semicolons have encoded forms, so no other character can be smuggled in.
    Kit::WString sql(connSettings);
    sql.Trim();
    sql.Replace(CONN_PLUS_WSTRING(), CONN_SPACE_WSTRING());
    sql.Replace(CONN_ENC_SEMI_WSTRING(), CONN_SEMI_WSTRING());
    if (logsInfo) {
        log->LogInfo("Kestova", "KConnection", "Connect", "Executing ConnSettings Query: %s", sql.GetAsUTF8().c_str());
    }

    KPGConnection& connection = m_settings.m_pgConnection;
    const KPGResult result = connection.SetConnSettings(sql.GetAsUTF8());
    if (result.GetResultStatus() <= PGRES_TUPLES_OK) {
        return;
    }
    const char* sqlState = result.GetResultErrorField('C');
    const Kit::WString text = ToWideText(connection.GetErrorMessage().c_str());
    if (sqlState) {
        throw Kit::ErrorException(false, Kit::SQLState(sqlState), result.GetResultErrorCode(), text);
    }
    throw Kit::ErrorException(Kit::DIAG_GENERAL_ERROR, K_COMPONENT_ID, K_PROPERTY_SET_FAILED_MSGID(), {text});
}

void KConnection::ApplyAutocommit(const Kit::DSIConnSettingRequestMap& settings)
{
    // Either way the session receives the autocommit statement.
    if (const Kit::Variant* autocommit = GetOptionalSetting(K_AUTOCOMMIT_KEY(), settings)) {
        SetProperty(Kit::DSI_CONN_AUTOCOMMIT,
                    Kit::AttributeData::MakeNewUInt32AttributeData(UInt32Setting(*autocommit, K_AUTOCOMMIT_KEY())));
    } else {
        SetProperty(Kit::DSI_CONN_AUTOCOMMIT, GetProperty(Kit::DSI_CONN_AUTOCOMMIT)->Clone());
    }
}

void KConnection::SetConnectionEstablishedValues(const std::string& host, const std::string& user)
{
    // The database is named whether or not it also serves as the catalog (SQL_DATABASE_NAME).
    SetProperty(Kit::DSI_CONN_CURRENT_CATALOG,
                Kit::AttributeData::MakeNewWStringAttributeData(Kit::WString(m_settings.m_database)));
    if (!m_settings.m_threePartNaming) {
        Kit::DSIPropertyUtilities::SetCatalogSupport(this, false);
    }
    SetProperty(Kit::DSI_SERVER_NAME, Kit::AttributeData::MakeNewWStringAttributeData(Kit::WString(host)));
    SetProperty(Kit::DSI_USER_NAME, Kit::AttributeData::MakeNewWStringAttributeData(Kit::WString(user)));
    if (const char* version = m_settings.m_pgConnection.GetParameterStatus("server_version")) {
        SetProperty(Kit::DSI_DBMS_VER,
                    Kit::AttributeData::MakeNewWStringAttributeData(ToWideText(GetDBMSVerString(version).c_str())));
    } else {
        GetLog()->LogWarning("Kestova", "KConnection", "SetConnectionEstablishedValues",
                             "The server reported no version; SQL_DBMS_VER keeps its previous answer");
    }
    if (m_pendingProperties.count(Kit::DSI_CONN_TXN_ISOLATION) == 0 && m_settings.m_transactionIsolation != 0) {
        SetProperty(Kit::DSI_CONN_TXN_ISOLATION, Kit::AttributeData::MakeNewUInt32AttributeData(
                                                     static_cast<uint32_t>(m_settings.m_transactionIsolation)));
    }
    ApplyPendingProperties();
}

void KConnection::ApplyPendingProperties()
{
    // Taken out first: whatever is left when one fails is released with the local map.
    std::map<int32_t, std::unique_ptr<Kit::AttributeData>> pending;
    pending.swap(m_pendingProperties);
    for (auto& [key, value] : pending) {
        SetProperty(key, value.release());
    }
}

const std::string& KConnection::GetDBMSVerString(const std::string& version)
{
    int numbers[3] = {0, 0, 0};
    if (ReadVersionNumbers(version, numbers)) {
        char text[64];
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", numbers[0], numbers[1], numbers[2]);
        m_dbmsVersion = std::string(text).substr(0, DBMS_VERSION_LENGTH);
    } else {
        m_dbmsVersion = version.substr(0, DBMS_VERSION_LENGTH);
        GetLog()->LogWarning("Kestova", "KConnection", "GetDBMSVerString",
                             "Unknown DBMS version format, not able to normalize to ODBC");
    }
    return m_dbmsVersion;
}

} // namespace Kestova
