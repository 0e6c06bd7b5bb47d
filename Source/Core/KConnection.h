#pragma once

#include "DSIConnection.h"
#include "KLog.h"
#include "KSettings.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova {

// The object behind one ODBC connection handle: checks the connection settings, opens the server
// session (with backup nodes), turns connection attributes into session statements, commits and
// rolls back, and owns the per-connection settings block and log.
class KConnection : public Kit::DSIConnection {
public:
    explicit KConnection(Kit::IEnvironment* environment);
    ~KConnection() override;

    KConnection(const KConnection&) = delete;
    KConnection& operator=(const KConnection&) = delete;

    void BeginTransaction() override;
    void Commit() override;
    void Connect(const Kit::DSIConnSettingRequestMap& settings) override;
    // The caller (the kit) owns the statement.
    Kit::IStatement* CreateStatement() override;
    void Disconnect() override;
    Kit::AttributeData* GetCustomProperty(int32_t key) override;
    Kit::AttributeType GetCustomPropertyType(int32_t key) override;
    std::string GetLocale() override;
    Kit::ILogger* GetLog() override;
    Kit::AttributeData* GetProperty(int32_t key) override;
    bool IsCustomProperty(int32_t key) override;
    // Every user and password key the kit must keep out of traces and saved strings.
    bool IsSensitiveAttribute(const Kit::WString& key) override;
    bool PromptDialog(Kit::DSIConnSettingResponseMap& missing, Kit::DSIConnSettingRequestMap& settings,
                      void* parentWindow, Kit::PromptType promptType) override;
    void Rollback() override;
    // The text the driver would send for sql: its escape clauses translated as on prepare.
    void ToNativeSQL(const Kit::WString& sql, Kit::WString& nativeSql) override;
    // Takes ownership of value.
    void SetCustomProperty(int32_t key, Kit::AttributeData* value) override;
    // Takes ownership of value. Without a session the value waits until the next connect.
    void SetProperty(int32_t key, Kit::AttributeData* value) override;
    void UpdateConnectionSettings(const Kit::DSIConnSettingRequestMap& settings,
                                  Kit::DSIConnSettingResponseMap& missing) override;
    bool TakeTimeoutExpired() override;

    // The session options and the client-library wrapper, for the parser and the data engine.
    KSettings& GetSettings() { return m_settings; }
    // True while Commit or Rollback runs its statement.
    bool IsInEndTransaction() const { return m_inEndTransaction; }

    // Runs one fixed statement on the session; a failure throws ErrorException with messageKey.
    void ExecuteSimpleQuery(const std::string& sql, const Kit::WString& messageKey);

    // The server version in ODBC form ("09.00.0001") when it reads as "v<major>.<minor>.<patch>",
    // else the text as it came; at most 10 characters either way.
    const std::string& GetDBMSVerString(const std::string& version);

    static std::string GetUserSetting(const Kit::DSIConnSettingRequestMap& settings);
    static std::string GetPWDSetting(const Kit::DSIConnSettingRequestMap& settings);
    static bool isPasswordProp(const Kit::WString& key);
    // Verifies the first alias of the group the settings hold, else the group's first alias.
    static void VerifyMulti(const std::vector<Kit::WString>& aliases, const Kit::DSIConnSettingRequestMap& settings,
                            Kit::DSIConnSettingResponseMap& missing, bool isRequired);

protected:
    void DoReset() override;

private:
    // The information properties (SQLGetInfo answers) fixed at construction.
    void SetConnectionPropertyValues();
    void LoadAliases();
    void LoadValidConnectionProperties();
    void AddKey(const Kit::WString& key);
    void ValidateConnectionProperties(const Kit::DSIConnSettingRequestMap& settings);
    void LogSettings(const Kit::DSIConnSettingRequestMap& settings);
    void LogMissingSettings(const Kit::DSIConnSettingResponseMap& missing);

    // Connecting.
    struct ServerSettings;
    void ReadSettings(const Kit::DSIConnSettingRequestMap& settings, ServerSettings& server);
    bool TryServer(const ServerSettings& server, const std::string& host, const std::string& port);
    void OpenSession(const ServerSettings& server);
    void SetUpSession(const Kit::DSIConnSettingRequestMap& settings, const ServerSettings& server);
    void WarnOfUnusableLogFolder();
    void RunConnSettings(const Kit::WString& connSettings);
    void ApplyAutocommit(const Kit::DSIConnSettingRequestMap& settings);
    void SetConnectionEstablishedValues(const std::string& host, const std::string& user);
    void ApplyPendingProperties();

    // Login and connection timeouts: stored at once, with or without a session, as the nearest
    // value the client library can honour (01S02 when that differs from the value asked).
    void SetTimeoutProperty(int32_t key, std::unique_ptr<Kit::AttributeData> value);
    int TimeoutSeconds(int32_t key);

    // Closes the session: an open COPY LOCAL stream first, then the channel and the client connection.
    void CloseSession();
    void EndTransaction(const char* sql, const Kit::WString& messageKey);
    bool HasSession() const;

    std::unique_ptr<KLog> m_log;
    KSettings m_settings;
    std::string m_dbmsVersion;
    std::vector<Kit::WString> m_userAliases;
    std::vector<Kit::WString> m_serverAliases;
    std::vector<Kit::WString> m_passwordAliases;
    std::vector<Kit::WString> m_labelAliases;
    std::vector<Kit::WString> m_validKeys;
    // Attribute changes made without a session, applied in key order once one exists.
    std::map<int32_t, std::unique_ptr<Kit::AttributeData>> m_pendingProperties;
    bool m_isConstructed;
    bool m_inEndTransaction;

    // Numbers the per-connection logs of the process.
    static std::atomic<uint32_t> s_counter;
};

} // namespace Kestova
