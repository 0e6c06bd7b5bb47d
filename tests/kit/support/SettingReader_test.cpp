/*
 * Checks where SettingReader looks for its INI file and what it reads out of it. Before each test
 * the fixture registers a file name and the name of an environment variable through static calls.
 * A test then writes files into its own temporary folder and aims the variable or HOME at them
 * with ScopedEnv. Settings are read only after the environment is in place.
 */
#include "SettingReader.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

using Kit::SettingReader;

namespace {

const char* const VARIABLE = "KIT_TEST_SETTINGS_INI";

// A file name no real folder holds, so the search finds only what the test writes.
std::string UniqueFileName()
{
    // The process id keeps test programs that run at the same time from using the same name.
    return "kit_settings_test_" + std::to_string(getpid()) + ".ini";
}

const char* const CONTENT = "; driver-wide settings\n"
                            "[ODBC]\n"
                            "LogLevel = 9\n"
                            "[Driver]\n"
                            "  LogLevel = 4  \n"
                            "CleanupInForkChild=0\n"
                            "# a comment = not a key\n"
                            "EmptyValue=\n"
                            "logpath=/var/tmp/first\n"
                            "LogPath=/var/tmp/second\n"
                            "[Other]\n"
                            "DisableCopyLocal=1\n";

class SettingReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both names are set without an object, so every test registers its own pair before it
        // reads anything.
        SettingReader::SetConfigurationIniFile(m_fileName);
        SettingReader::SetUnixConfigEnvVariable(VARIABLE);
    }

    std::string m_fileName = UniqueFileName();
    TempFolder m_folder;
};

TEST_F(SettingReaderTest, ReadsTheDriverSectionOfTheFileTheVariableNames)
{
    // The name differs from the registered one, so only the variable's full path can lead to this
    // file.
    std::string path = m_folder.Write("settings.ini", CONTENT);
    ScopedEnv variable(VARIABLE, path.c_str());
    EXPECT_EQ(SettingReader::FindConfigurationFile(), path);

    struct Case {
        const char* key;
        const char* value;
    };
    // A missing key and a key with no value both read as "", so these rows cannot tell the two
    // apart.
    const Case cases[] = {
        {"LogLevel", "4"},               // the [Driver] value, blanks removed, not the [ODBC] one
        {"cleanupinforkchild", "0"},     // keys without case
        {"EmptyValue", ""},
        {"LogPath", "/var/tmp/second"},  // the later line wins
        {"DisableCopyLocal", ""},        // another section's key is absent here
        {"# a comment", ""},
        {"NoSuchKey", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingReader::ReadSetting(c.key), c.value) << c.key;
    }
}

TEST_F(SettingReaderTest, VariableMayNameAFolder)
{
    // Inside a folder named by the variable the registered name is used as it is; in HOME it gets
    // a leading dot.
    m_folder.Write(m_fileName, "[Driver]\nLogLevel=6\n");
    ScopedEnv variable(VARIABLE, m_folder.Path().c_str());
    EXPECT_EQ(SettingReader::ReadSetting("LogLevel"), "6");
}

TEST_F(SettingReaderTest, VariableNamingAMissingFileGivesNoSettings)
{
    // A readable decoy in HOME: the empty results below show that a variable naming a missing file
    // ends the search without falling back to HOME.
    m_folder.Write("." + m_fileName, "[Driver]\nLogLevel=6\n");
    ScopedEnv home("HOME", m_folder.Path().c_str());
    std::string missing = m_folder.Path() + "/absent.ini";
    ScopedEnv variable(VARIABLE, missing.c_str());
    EXPECT_EQ(SettingReader::FindConfigurationFile(), "");
    EXPECT_EQ(SettingReader::ReadSetting("LogLevel"), "");
}

TEST_F(SettingReaderTest, WithoutTheVariableTheHomeFolderIsSearched)
{
    ScopedEnv variable(VARIABLE, nullptr);
    ScopedEnv home("HOME", m_folder.Path().c_str());
    // Read once before the file exists and again after it is written, so a failed search must not
    // be remembered.
    EXPECT_EQ(SettingReader::ReadSetting("LogLevel"), "");

    std::string path = m_folder.Write("." + m_fileName, "[Driver]\nLogLevel=5\n");
    EXPECT_EQ(SettingReader::FindConfigurationFile(), path);
    EXPECT_EQ(SettingReader::ReadSetting("LogLevel"), "5");
}

TEST_F(SettingReaderTest, AnEmptyVariableCountsAsUnset)
{
    // Unlike nullptr, "" leaves the variable present in the environment with an empty value.
    ScopedEnv variable(VARIABLE, "");
    ScopedEnv home("HOME", m_folder.Path().c_str());
    m_folder.Write("." + m_fileName, "[Driver]\nLogLevel=2\n");
    EXPECT_EQ(SettingReader::ReadSetting("LogLevel"), "2");
}

} // namespace
