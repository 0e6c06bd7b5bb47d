/*
 * Checks what a connection does before any session exists: picking credentials, warning about
 * unknown keys, asking for missing settings, masking passwords in its log, and answering
 * properties and custom attributes. Most tests build a connection from a test environment, pass it
 * a settings map or an attribute, and read the outcome back through getters, a warning listener,
 * the map of missing settings or the log file. Two of them need no connection and call a static or
 * free function with tables of input and expected output. Where the log's content matters, the
 * folder and level are set up before the environment and its connection are created.
 */
#include "ConnectionTestSupport.h"

#include "DSIConnPropertyKey.h"
#include "KServerAddress.h"

#include <gtest/gtest.h>

namespace {

using ConnectionTest::LogFolder;
using ConnectionTest::RecordingListener;
using ConnectionTest::Settings;
using ConnectionTest::TestEnvironment;
using Kestova::KConnection;

class ConnectionSettingsTest : public testing::Test {
protected:
    // The static_cast is unchecked, so it relies on the environment producing a KConnection. The
    // unique_ptr then owns the object, and each test starts with a new one.
    void SetUp() override { m_connection.reset(static_cast<KConnection*>(m_environment.CreateConnection())); }

    // Declaration order matters: the log folder exists before the environment and connection are
    // built. Members are destroyed in reverse, so the connection goes first and the folder last.
    LogFolder m_logs;
    TestEnvironment m_environment;
    std::unique_ptr<KConnection> m_connection;
};

TEST(ConnectionCredentialsTest, UserAndPasswordFollowTheirPrecedence)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> settings;
        std::string user;
        std::string password;
    };
    // An empty UID or PWD falls through to the next alias, but an empty User does not: {"User",
    // ""} with {"Username", "carol"} yields "" and not "carol". Among filled aliases the order is
    // UID, User, Username, and PWD before Password. Key case plays no part, so "uid" and "USER"
    // are found as well.
    const Case cases[] = {
        {{{"uid", ""}, {"USER", "bob"}}, "bob", ""},
        {{{"UID", "alice"}, {"User", "bob"}, {"Username", "carol"}}, "alice", ""},
        {{{"Username", "carol"}}, "carol", ""},
        {{{"User", ""}, {"Username", "carol"}}, "", ""},
        {{{"PWD", ""}, {"Password", "secret"}}, "", "secret"},
        {{{"pwd", "first"}, {"PASSWORD", "second"}}, "", "first"},
        {{{"PWD", ""}}, "", ""},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        const auto settings = Settings(c.settings);
        // Both getters run on each row, so a row about users also pins that the password stays
        // empty when none is given, and the reverse.
        EXPECT_EQ(KConnection::GetUserSetting(settings), c.user);
        EXPECT_EQ(KConnection::GetPWDSetting(settings), c.password);
    }
}

TEST_F(ConnectionSettingsTest, UnknownKeysDrawOneWarningEachAndKnownKeysInAnyCaseNone)
{
    RecordingListener listener;
    // The listener has to be registered before the update, because the warnings are raised during
    // that call.
    m_connection->RegisterWarningListener(&listener);
    Kit::DSIConnSettingResponseMap missing;
    m_connection->UpdateConnectionSettings(Settings({{"Database", "db"},
                                                     {"SERVERNAME", "h"},
                                                     {"sslmode", "disable"},
                                                     {"sslcafile", "ca.crt"},
                                                     {"SSLModes", "x"},
                                                     {"Foo", "1"},
                                                     {"use35copyformat", "1"}}),
                                           missing);
    // An ASSERT, since the lines below index the vector. Seven keys go in and two are unknown;
    // "SSLModes" shows that a known key followed by one more letter does not match.
    ASSERT_EQ(listener.warnings.size(), 2u);
    EXPECT_EQ(listener.warnings[0].sqlState, "01S00");
    EXPECT_EQ(listener.warnings[0].nativeCode, 10101);
    EXPECT_EQ(listener.warnings[0].text, "Invalid connection string attribute: Foo");
    // SSLModes is passed before Foo but reported after it, so the expected order is not the order
    // in which the settings were written.
    EXPECT_EQ(listener.warnings[1].text, "Invalid connection string attribute: SSLModes");
}

TEST_F(ConnectionSettingsTest, MissingSettingsNameTheRequiredKeysAndTheAliasGiven)
{
    Kit::DSIConnSettingResponseMap missing;
    m_connection->UpdateConnectionSettings(Settings({{"Host", "h"}, {"Password", "p"}}), missing);
    // The count is asserted first because at() throws when the key is absent.
    ASSERT_EQ(missing.count(Kit::WString("Database")), 1u);
    EXPECT_TRUE(missing.at(Kit::WString("Database"))->IsRequired());
    // The server alias the settings hold is the one checked; the group's other names are not asked for.
    EXPECT_EQ(missing.count(Kit::WString("ServerName")), 0u);
    // Password was given, so neither it nor its alias PWD is requested. UID was not given and is
    // reported, but as optional.
    EXPECT_EQ(missing.count(Kit::WString("Password")), 0u);
    EXPECT_EQ(missing.count(Kit::WString("PWD")), 0u);
    ASSERT_EQ(missing.count(Kit::WString("UID")), 1u);
    EXPECT_FALSE(missing.at(Kit::WString("UID"))->IsRequired());

    // Without clearing, entries left by the first call could satisfy or break the checks on the
    // second. The second call also shows that the earlier Host is not remembered: ServerName is
    // now asked for.
    missing.clear();
    m_connection->UpdateConnectionSettings(Settings({{"Database", "db"}}), missing);
    ASSERT_EQ(missing.count(Kit::WString("ServerName")), 1u);
    EXPECT_TRUE(missing.at(Kit::WString("ServerName"))->IsRequired());
    EXPECT_EQ(missing.count(Kit::WString("Database")), 0u);
}

TEST(ConnectionLogTest, SettingsLogShowsEveryPasswordKeyMasked)
{
    LogFolder logs;
    // The level must be set before the connection logs its settings, or the lines searched for
    // below might not be written.
    logs.SetLogLevel(Kit::LOG_TRACE);
    TestEnvironment environment;
    std::unique_ptr<KConnection> connection(static_cast<KConnection*>(environment.CreateConnection()));
    Kit::DSIConnSettingResponseMap missing;
    connection->UpdateConnectionSettings(
        Settings({{"Database", "db1"}, {"Server", "h"}, {"Pwd", "s3cret-one"}, {"PASSWORD", "s3cret-two"}}), missing);

    // The file is read while the connection is still alive, so the test also needs log lines to
    // reach the disk without waiting for the log to be closed.
    const std::string file = static_cast<Kit::DSILog*>(connection->GetLog())->GetFilePath();
    ASSERT_FALSE(file.empty());
    std::ifstream in(file);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The key appears in the spelling the caller used, "Pwd" here and "PASSWORD" below, while the
    // value is replaced by eight asterisks whatever its length. Database shows that ordinary
    // values stay readable.
    EXPECT_NE(log.find("in: Pwd:********, type"), std::string::npos) << log;
    EXPECT_NE(log.find("in: PASSWORD:********, type"), std::string::npos) << log;
    EXPECT_NE(log.find("in: Database:db1, type"), std::string::npos) << log;
    // Both passwords start with "s3cret", so this one search catches a leak of either anywhere in
    // the file.
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
}

TEST(ConnectionLogTest, EachConnectionWritesItsOwnNumberedLog)
{
    LogFolder logs;
    logs.SetLogLevel(Kit::LOG_TRACE);
    TestEnvironment environment;
    std::unique_ptr<KConnection> first(static_cast<KConnection*>(environment.CreateConnection()));
    std::unique_ptr<KConnection> second(static_cast<KConnection*>(environment.CreateConnection()));
    const std::string firstPath = static_cast<Kit::DSILog*>(first->GetLog())->GetFilePath();
    const std::string secondPath = static_cast<Kit::DSILog*>(second->GetLog())->GetFilePath();
    const std::string prefix = logs.Path() + "/kestova_odbc_conn_";
    // rfind with position 0 tests for a prefix. It must hold before substr below cuts the prefix
    // off, as substr throws when the path is shorter than that.
    ASSERT_EQ(firstPath.rfind(prefix, 0), 0u) << firstPath;
    ASSERT_EQ(secondPath.rfind(prefix, 0), 0u) << secondPath;
    // stoi stops at the first character that is not a digit, so "7.log" gives 7. The first number
    // is read from the path and not assumed, which keeps the test independent of connections
    // opened earlier in the process.
    const int firstNumber = std::stoi(firstPath.substr(prefix.size()));
    EXPECT_EQ(secondPath, prefix + std::to_string(firstNumber + 1) + ".log");
    // Asking again must hand back the same log object and not open another one.
    EXPECT_EQ(first->GetLog(), first->GetLog());
    // The constructor's entrance line is already there.
    EXPECT_NE(logs.Read("kestova_odbc_conn_" + std::to_string(firstNumber) + ".log").find("KConnection"),
              std::string::npos);
}

TEST_F(ConnectionSettingsTest, EveryPasswordAliasIsSensitive)
{
    // UID belongs to the list too: the user name is treated as sensitive along with the password
    // aliases.
    for (const char* key : {"PWD", "pwd", "Password", "PASSWORD", "UID"}) {
        EXPECT_TRUE(m_connection->IsSensitiveAttribute(Kit::WString(key))) << key;
    }
    // "Passwords" guards against prefix matching; the whole key has to match.
    for (const char* key : {"Database", "Server", "Passwords"}) {
        EXPECT_FALSE(m_connection->IsSensitiveAttribute(Kit::WString(key))) << key;
    }
}

TEST_F(ConnectionSettingsTest, CustomAttributesReadBackTheirDocumentedValues)
{
    // These two reads come before any write and therefore pin the default values.
    EXPECT_EQ(m_connection->GetCustomProperty(12004)->GetUInt32Value(), 0u);
    EXPECT_EQ(m_connection->GetCustomProperty(12001)->GetUInt32Value(), 131072u);

    // A non-zero number is reduced to a flag: 5 goes in, 1 is read back, and the boolean setting
    // becomes true.
    m_connection->SetCustomProperty(12004, Kit::AttributeData::MakeNewUInt32AttributeData(5));
    EXPECT_EQ(m_connection->GetCustomProperty(12004)->GetUInt32Value(), 1u);
    EXPECT_TRUE(m_connection->GetSettings().m_directBatchInsert);
    m_connection->SetCustomProperty(12004, Kit::AttributeData::MakeNewUInt32AttributeData(0));
    EXPECT_EQ(m_connection->GetCustomProperty(12004)->GetUInt32Value(), 0u);
    EXPECT_FALSE(m_connection->GetSettings().m_directBatchInsert);

    m_connection->SetCustomProperty(12001, Kit::AttributeData::MakeNewUInt32AttributeData(4096));
    EXPECT_EQ(m_connection->GetCustomProperty(12001)->GetUInt32Value(), 4096u);
    EXPECT_EQ(m_connection->GetSettings().m_resultBufferSize, 4096u);

    m_connection->SetCustomProperty(12011, Kit::AttributeData::MakeNewWStringAttributeData(Kit::WString("de_DE")));
    EXPECT_EQ(m_connection->GetCustomProperty(12011)->GetWStringValue().GetAsUTF8(), "de_DE");
    EXPECT_EQ(m_connection->GetSettings().m_locale, "de_DE");

    // Writing this attribute raises no error but has no effect; the fixed name is read back
    // instead of "other".
    m_connection->SetCustomProperty(12017, Kit::AttributeData::MakeNewWStringAttributeData(Kit::WString("other")));
    EXPECT_EQ(m_connection->GetCustomProperty(12017)->GetWStringValue().GetAsUTF8(), "kestovaodbc");

    // 30002 is included because it is a known attribute with a type, even though reading its value
    // fails, as a later test shows.
    const std::pair<int32_t, Kit::AttributeType> types[] = {
        {12001, Kit::ATTR_UINT32}, {12004, Kit::ATTR_UINT32}, {12011, Kit::ATTR_WSTRING},
        {12017, Kit::ATTR_WSTRING}, {30002, Kit::ATTR_WSTRING}};
    for (const auto& [id, type] : types) {
        EXPECT_TRUE(m_connection->IsCustomProperty(id)) << id;
        EXPECT_EQ(m_connection->GetCustomPropertyType(id), type) << id;
    }
    EXPECT_FALSE(m_connection->IsCustomProperty(12002));
}

TEST_F(ConnectionSettingsTest, OnlyTheExactJetNameTurnsColumnsIntoNarrowCharacters)
{
    // The name in the wrong case goes first, while both flags are still unset; after the exact
    // name they would already be true and prove nothing.
    m_connection->SetCustomProperty(30002, Kit::AttributeData::MakeNewWStringAttributeData(Kit::WString("microsoft jet")));
    EXPECT_FALSE(m_connection->GetSettings().m_columnsAsChar);
    EXPECT_FALSE(m_connection->GetSettings().m_isJetClient);
    m_connection->SetCustomProperty(30002, Kit::AttributeData::MakeNewWStringAttributeData(Kit::WString("Microsoft Jet")));
    EXPECT_TRUE(m_connection->GetSettings().m_columnsAsChar);
    EXPECT_TRUE(m_connection->GetSettings().m_isJetClient);
}

TEST_F(ConnectionSettingsTest, UnknownCustomAttributesAndReadingTheClientNameFail)
{
    // The generic parameter lets one helper take lambdas of different types. ASSERT_EQ inside it
    // returns from the lambda alone, so the remaining calls in the test still run.
    auto expectNotFound = [](auto call, const char* id) {
        try {
            call();
            ADD_FAILURE() << "no error for " << id;
        } catch (const Kit::ErrorException& error) {
            EXPECT_EQ(error.GetSqlState(), "20031");
            EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8(), "CustomPropNotFound");
            ASSERT_EQ(error.GetMessageParams().size(), 1u);
            EXPECT_EQ(error.GetMessageParams()[0].GetAsUTF8(), id);
        }
    };
    // 30002 can be set but not read, so reading it gives the same error as an unknown id.
    expectNotFound([&] { m_connection->GetCustomProperty(30002); }, "30002");
    expectNotFound([&] { m_connection->GetCustomProperty(12002); }, "12002");
    expectNotFound([&] { m_connection->GetCustomPropertyType(12002); }, "12002");
    expectNotFound(
        [&] { m_connection->SetCustomProperty(12002, Kit::AttributeData::MakeNewUInt32AttributeData(1)); }, "12002");
}

TEST_F(ConnectionSettingsTest, PropertiesSetWithoutASessionWaitAndTheDeadFlagIsUp)
{
    // No server: anything sent would fail, so no error proves nothing was sent.
    m_connection->SetProperty(Kit::DSI_CONN_AUTOCOMMIT, Kit::AttributeData::MakeNewUInt32AttributeData(0));
    m_connection->SetProperty(Kit::DSI_CONN_TXN_ISOLATION, Kit::AttributeData::MakeNewUInt32AttributeData(8));
    // Autocommit was set to 0 above yet still reads 1: without a session the new value is held
    // back and the getter keeps reporting the current state.
    EXPECT_EQ(m_connection->GetProperty(Kit::DSI_CONN_AUTOCOMMIT)->GetUInt32Value(), 1u);
    EXPECT_EQ(m_connection->GetProperty(Kit::DSI_CONN_CONNECTION_DEAD)->GetUInt32Value(), 1u);
}

TEST_F(ConnectionSettingsTest, SessionStatementsWithoutASessionFailWithTheClientLibraryText)
{
    try {
        m_connection->Commit();
        FAIL() << "commit without a session succeeded";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "HY000");
        EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8(), "KErrorCommit");
        ASSERT_EQ(error.GetMessageParams().size(), 1u);
        // The single message parameter carries the client library's own explanation; a substring
        // is compared so that surrounding text or a line end does not matter.
        EXPECT_NE(error.GetMessageParams()[0].GetAsUTF8().find("connection pointer is NULL"), std::string::npos);
    }
    // The failed commit must not leave the connection marked as ending a transaction.
    EXPECT_FALSE(m_connection->IsInEndTransaction());
}

TEST(BackupServerNodesTest, NodesAreSplitAndParsedInOrder)
{
    using Kestova::KServerAddress;
    struct Case {
        std::string nodes;
        std::vector<KServerAddress> expected;
    };
    // Empty entries are dropped and a missing port becomes the default 5433. One colon splits host
    // from port, but "fd00::8" has several and is taken whole as a host; an IPv6 address needs
    // brackets to carry a port. "b1:" keeps an empty port, whereas "[fd00::1]:" gets the default.
    // Blanks are not trimmed, so " b2" keeps its space, and an unpaired bracket makes the entire
    // entry the host.
    const Case cases[] = {
        {"b1:5434,,[fd00::7]:5435,fd00::8,[fd00::9],b2",
         {{"b1", "5434"}, {"fd00::7", "5435"}, {"fd00::8", "5433"}, {"fd00::9", "5433"}, {"b2", "5433"}}},
        {"b1:", {{"b1", ""}}},
        {"b1, b2", {{"b1", "5433"}, {" b2", "5433"}}},
        {"[fd00::1]:", {{"fd00::1", "5433"}}},
        {"[fd00::1]x5", {{"fd00::1", "5433"}}},
        {"fd00::1]:5", {{"fd00::1]:5", "5433"}}},
        {"[fd00::1:5", {{"[fd00::1:5", "5433"}}},
        {",,", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Kestova::ParseBackupServerNodes(c.nodes, "5433"), c.expected) << c.nodes;
    }
}

TEST_F(ConnectionSettingsTest, ServerVersionsAreNormalisedWhenTheyCan)
{
    // A leading v and three numbers are needed: "v9.0.1-0" becomes 09.00.0001, with the suffix
    // dropped. The last number is padded or cut to four digits, so 45678 gives 4567. "9.2.0" and
    // "v9.2" do not fit the pattern and pass unchanged, while the long text keeps its first ten
    // characters.
    const std::pair<std::string, std::string> cases[] = {
        {"v9.0.1-0", "09.00.0001"},
        {"v9.2.0-1", "09.02.0000"},
        {"v12.3.45678", "12.03.4567"},
        {"9.2.0", "9.2.0"},
        {"v9.2", "v9.2"},
        {"version 15 of the server", "version 15"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(m_connection->GetDBMSVerString(text), expected) << text;
    }
}

} // namespace
