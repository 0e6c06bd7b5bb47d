/*
 * Runs the driver object against a configuration file written for each test and checks its fixed
 * properties, its message texts, its log and the objects it creates. The fixture points the
 * settings reader at a temporary kestova.ini, and a test that needs other values rewrites that
 * file before it constructs a driver or a log. Log tests then read the written file back from the
 * same folder. The driver log is also reachable through a global pointer, which is set while the
 * driver lives and null after it is gone.
 */
#include "DSIDriverPropertyKey.h"
#include "DSIEnvPropertyKey.h"
#include "DSIMessageSource.h"
#include "ErrorException.h"
#include "IEnvironment.h"
#include "KDriver.h"
#include "KLog.h"
#include "SettingReader.h"
#include "UtilityFactory.h"

#include "../kit/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlext.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

// A driver built against a kestova.ini of the test's own, named through KESTOVAINI.
class DriverTest : public ::testing::Test {
protected:
    // The file name and the variable name have to be registered before a driver or log looks up
    // its settings. The empty argument leaves just the log and message paths in the file.
    void SetUp() override
    {
        Kit::SettingReader::SetConfigurationIniFile("kestova.ini");
        Kit::SettingReader::SetUnixConfigEnvVariable("KESTOVAINI");
        Settings("");
    }

    // Replaces the whole file, so entries from an earlier call are lost. The argument is appended
    // inside the [Driver] section and needs its own line ends. Call it before constructing the
    // object that should see the values.
    void Settings(const std::string& driverSection)
    {
        m_folder.Write("kestova.ini", "[Driver]\nLogPath=" + m_folder.Path() + "\nErrorMessagesPath=" +
                                          KIT_MESSAGES_DIR + "\n" + driverSection);
    }

    // A file that does not exist gives an empty string and no error, so a failed search prints an
    // empty log.
    std::string ReadLog(const std::string& name) const
    {
        std::ifstream in(m_folder.Path() + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempFolder m_folder;
    // The initializer reads m_folder, which therefore has to be declared first.
    ScopedEnv m_iniVariable{"KESTOVAINI", (m_folder.Path() + "/kestova.ini").c_str()};
};

std::string Text(const Kit::AttributeData* value)
{
    return value->GetWStringValue().GetAsUTF8();
}

TEST_F(DriverTest, FixesTheDriverProperties)
{
    Kestova::KDriver driver;
    EXPECT_EQ(Text(driver.GetProperty(Kit::DSI_DRIVER_DRIVER_NAME)), "kestovaodbcw.so");
    EXPECT_EQ(Text(driver.GetProperty(Kit::DSI_DRIVER_DRIVER_VER)), "09.00.0001");
    EXPECT_EQ(Text(driver.GetProperty(Kit::DSI_DRIVER_XOPEN_CLI_YEAR)), "1995");
    EXPECT_EQ(driver.GetProperty(Kit::DSI_DRIVER_ACTIVE_ENVIRONMENTS)->GetUInt16Value(), 0);
    EXPECT_EQ(driver.GetProperty(Kit::DSI_DRIVER_ASYNC_MODE)->GetUInt32Value(), 0u);
    EXPECT_EQ(driver.GetProperty(Kit::DSI_DRIVER_FILE_USAGE)->GetUInt16Value(), 0);
    EXPECT_EQ(driver.GetProperty(Kit::DSI_DRIVER_STANDARD_CLI_CONFORMANCE)->GetUInt32Value(), 2u);
    EXPECT_EQ(driver.GetProperty(Kit::DSI_DRIVER_KEEP_EXACT_NUMERIC_SCALE_ZEROS)->GetUInt32Value(), 0u);
    EXPECT_EQ(driver.GetProperty(Kit::DSI_DRIVER_NATIVE_SQL_BEFORE_PREPARE)->GetInt32Value(), 1);
    EXPECT_EQ(driver.GetProperty(Kit::DSI_DRIVER_ODBC_INTERFACE_CONFORMANCE)->GetUInt32Value(),
              static_cast<uint32_t>(SQL_OIC_CORE));
    EXPECT_EQ(driver.GetProperty(Kit::DSI_DRIVER_RETRIEVE_ALL_COLUMNS)->GetInt16Value(), 1);
    EXPECT_EQ(driver.GetProperty(Kit::DSI_DRIVER_FILTER_CATALOG_ROWS)->GetUInt32Value(), 0u);
    EXPECT_EQ(driver.GetProperty(Kit::DSI_DRIVER_SQL_CHAR_ENCODING)->GetInt16Value(), Kit::ENC_UTF8);
    EXPECT_EQ(driver.GetProperty(Kit::DSI_DRIVER_SQL_WCHAR_ENCODING)->GetInt16Value(), Kit::ENC_UTF8);
    EXPECT_EQ(driver.GetProperty(Kit::DSI_DRIVER_APPROX_NUMERIC_BINARY_PRECISION)->GetUInt32Value(), 0u);
    EXPECT_EQ(driver.GetMessageSource()->GetVendorName().GetAsUTF8(), "Kestova");
}

TEST_F(DriverTest, OnlyAnExplicitZeroTurnsCleanupInForkChildOff)
{
    struct Case {
        const char* section;
        uint32_t expected;
    };
    // The exact text "0" is the one value here that turns the option off. "false" and "00" leave
    // it at 1, the same as a missing entry, so the value is compared as text and not as a number
    // or a boolean word.
    const Case cases[] = {{"", 1}, {"CleanupInForkChild=0\n", 0}, {"CleanupInForkChild=false\n", 1},
                          {"CleanupInForkChild=1\n", 1}, {"CleanupInForkChild=00\n", 1}};
    for (const Case& c : cases) {
        Settings(c.section);
        // Constructed after Settings and destroyed at the end of each pass, so a driver never
        // carries values over from the previous row.
        Kestova::KDriver driver;
        EXPECT_EQ(driver.GetProperty(Kit::DSI_DRIVER_CLEANUP_IN_FORK_CHILD)->GetUInt32Value(), c.expected)
            << c.section;
    }
}

TEST_F(DriverTest, DriverMessagesComeFromTheDriversMessageFile)
{
    Kestova::KDriver driver;
    // The parameter list fills the placeholder in the stored text, which is why "no route" ends
    // the expected message.
    const Kit::WString text = driver.GetMessageSource()->LoadMessage(101, Kit::WString("KConnectFailed"),
                                                                     {Kit::WString("no route")});
    EXPECT_EQ(text.GetAsUTF8(), "Could not connect to the server: no route");
}

TEST_F(DriverTest, OwnsOneDriverLogSharedByEveryThreadAndByTheProcess)
{
    // This level lets through the "Entering function" lines that are searched for at the end.
    Settings("LogLevel=6\n");
    {
        Kestova::KDriver driver;
        // Each thread writes its own slot and both are joined before the slots are read, so no
        // lock is needed. Equal pointers show that simultaneous first requests still create a
        // single log.
        Kit::ILogger* fromThreads[2] = {};
        std::thread first([&] { fromThreads[0] = driver.GetDriverLog(); });
        std::thread second([&] { fromThreads[1] = driver.GetDriverLog(); });
        first.join();
        second.join();
        EXPECT_EQ(fromThreads[0], fromThreads[1]);
        EXPECT_EQ(fromThreads[0], driver.GetDriverLog());
        EXPECT_EQ(Kestova::g_log, driver.GetDriverLog());

        // Declared after the driver, so it is destroyed before the driver whose log and address it
        // refers to.
        std::unique_ptr<Kit::IEnvironment> environment(driver.CreateEnvironment());
        EXPECT_EQ(environment->GetLog(), driver.GetDriverLog());
        EXPECT_EQ(environment->GetParentDriver(), &driver);
        EXPECT_EQ(environment->GetProperty(Kit::DSI_ENV_ODBC_VERSION)->GetInt32Value(), 3);
        EXPECT_EQ(environment->GetProperty(Kit::DSI_ENV_MAX_DRIVER_CONNECTIONS)->GetUInt16Value(), 0);
    }
    // The inner block has ended, so the driver is gone and must have reset the global pointer. The
    // log file is read after that too.
    EXPECT_EQ(Kestova::g_log, nullptr);
    const std::string log = ReadLog("kestova_driver.log");
    EXPECT_NE(log.find("Kestova::KDriver::CreateEnvironment: Entering function"), std::string::npos) << log;
    EXPECT_NE(log.find("Kestova::KEnvironment::KEnvironment: Entering function"), std::string::npos) << log;
}

TEST_F(DriverTest, UtilityFactoryIsTheDriversOwn)
{
    Kestova::KDriver driver;
    // The caller owns the returned factory, hence the unique_ptr.
    std::unique_ptr<Kit::UtilityFactory> factory(driver.CreateUtilityFactory());
    ASSERT_NE(factory, nullptr);
    EXPECT_NE(factory->CreateSqlConverterFactory(), nullptr);
    EXPECT_NE(factory->CreateSqlDataFactory(), nullptr);
}

// HY092 is an application probing for attributes: a warning line, never an error line.
TEST_F(DriverTest, ConnectionLogWritesAnInvalidAttributeAsAWarning)
{
    Settings("LogLevel=3\n");
    // The log is built directly, without a driver; it takes its folder and level from the settings
    // written above.
    KLog log("kestova_odbc_conn_1.log");
    log.LogError("Kestova", "KConnection", "SetProperty",
                 Kit::ErrorException(false, Kit::DIAG_INVALID_ATTR_OPT_ID, 0, Kit::WString("Attribute 99 is 100%s")));
    log.LogError("Kestova", "KConnection", "Connect",
                 Kit::ErrorException(false, Kit::DIAG_GENERAL_ERROR, 0, Kit::WString("broken")));
    std::istringstream lines(ReadLog("kestova_odbc_conn_1.log"));
    std::string probed, failed;
    // Relies on one line per logged error, in call order: the invalid attribute first, the general
    // error second.
    std::getline(lines, probed);
    std::getline(lines, failed);
    // written as it stands: the % in the text is not taken for a format
    EXPECT_NE(probed.find(" WARNING "), std::string::npos) << probed;
    EXPECT_NE(probed.find("Kestova::KConnection::SetProperty: Attribute 99 is 100%s"), std::string::npos) << probed;
    EXPECT_NE(failed.find(" ERROR "), std::string::npos) << failed;
    EXPECT_NE(failed.find("broken"), std::string::npos) << failed;
}

} // namespace
