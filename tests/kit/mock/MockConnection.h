#pragma once

#include "DSIConnection.h"
#include "MockLog.h"

namespace KitMock {

// Custom connection attributes of the mock: a number and a text.
constexpr int32_t MOCK_ATTR_NUMBER = 30001;
constexpr int32_t MOCK_ATTR_TEXT = 30002;

// Requires "Database" and "Server", knows "UID" and "PWD", warns about other keys. A
// "Database" of "explode" makes Connect throw a plain std::runtime_error and "nomem" a
// std::bad_alloc, so the tests can see what the kit makes of them.
class MockConnection : public Kit::DSIConnection {
public:
    explicit MockConnection(Kit::IEnvironment* environment);

    void BeginTransaction() override {}
    void Commit() override;
    void Connect(const Kit::DSIConnSettingRequestMap& settings) override;
    Kit::IStatement* CreateStatement() override;
    void Disconnect() override;
    Kit::AttributeData* GetCustomProperty(int32_t key) override;
    Kit::AttributeType GetCustomPropertyType(int32_t key) override;
    std::string GetLocale() override { return "en-US"; }
    Kit::ILogger* GetLog() override { return &m_log; }
    bool IsCustomProperty(int32_t key) override;
    void Rollback() override;
    void SetCustomProperty(int32_t key, Kit::AttributeData* value) override;
    void UpdateConnectionSettings(const Kit::DSIConnSettingRequestMap& settings,
                                  Kit::DSIConnSettingResponseMap& missing) override;

private:
    MockLog m_log;
    std::unique_ptr<Kit::AttributeData> m_number;
    std::unique_ptr<Kit::AttributeData> m_text;
};

} // namespace KitMock
