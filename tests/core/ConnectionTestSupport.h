/*
 * Gives the connection tests a warning recorder, a temporary driver configuration with its log
 * folder, and a builder for connection settings. A LogFolder has to exist before the environment
 * and connection that read it, because its constructor points the process-wide KESTOVAINI at the
 * new ini file. Warnings posted during a test are kept as plain UTF-8 copies to compare
 * afterwards, and log files can be read until the folder's destructor removes them.
 */
#pragma once

#include "DriverStack.h"
#include "ErrorException.h"
#include "IWarningListener.h"
#include "KConnection.h"
#include "SettingReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ConnectionTest {

using ::TestEnvironment;

struct Warning {
    std::string sqlState;
    int32_t nativeCode;
    std::string text;  // the message key or the text
    std::vector<std::string> params;
};

class RecordingListener : public Kit::IWarningListener {
public:
    void PostWarning(const Kit::ErrorException& warning, Kit::DiagState state) override
    {
        Record(warning, Kit::GetSqlStateText(state));
    }
    void PostWarning(const Kit::ErrorException& warning, const Kit::SQLState& state) override
    {
        Record(warning, state.GetText());
    }
    void PostPreformattedWarning(Kit::DiagState, int32_t, const Kit::WString&, int64_t, int32_t) override
    {
        // The failure is not fatal: the test runs on, and the warning is missing from the recorded
        // list.
        ADD_FAILURE() << "unexpected preformatted warning";
    }
    void PostPreformattedWarning(const Kit::SQLState&, int32_t, const Kit::WString&, int64_t, int32_t) override
    {
        ADD_FAILURE() << "unexpected preformatted warning";
    }

    std::vector<Warning> warnings;

private:
    void Record(const Kit::ErrorException& warning, const std::string& sqlState)
    {
        // State 01000 passes even when the error does not call itself a warning. An entry that
        // fails this check is still recorded.
        EXPECT_TRUE(warning.IsWarning() || sqlState == "01000");
        std::vector<std::string> params;
        for (const Kit::WString& param : warning.GetMessageParams()) {
            params.push_back(param.GetAsUTF8());
        }
        warnings.push_back({sqlState, warning.GetNativeErrorCode(), warning.GetMessageKeyOrText().GetAsUTF8(), params});
    }
};

// A private folder holding the driver-wide "kestova.ini" (found through KESTOVAINI) and the logs it
// sends there. Logs read their level when they are created, so set the level before the connection.
class LogFolder {
public:
    LogFolder()
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/kestova-conn-test.XXXXXX";
        m_path = mkdtemp(pattern);
        Kit::SettingReader::SetConfigurationIniFile("kestova.ini");
        Kit::SettingReader::SetUnixConfigEnvVariable("KESTOVAINI");
        setenv("KESTOVAINI", (m_path + "/kestova.ini").c_str(), 1);
        SetLogLevel(Kit::LOG_OFF);
    }
    ~LogFolder()
    {
        unsetenv("KESTOVAINI");
        std::string command = "rm -rf '" + m_path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    void SetLogLevel(Kit::LogLevel level, const std::string& extra = "")
    {
        // Opening truncates the file, so each call replaces the previous level and extra lines.
        // The extra text lands in the [Driver] section and must bring its own line ending.
        std::ofstream ini(m_path + "/kestova.ini");
        ini << "[Driver]\nLogLevel=" << static_cast<int>(level) << "\nLogPath=" << m_path << "\n" << extra;
    }

    std::string Read(const std::string& fileName) const
    {
        // A file that cannot be opened reads as empty text.
        std::ifstream in(m_path + "/" + fileName);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

inline Kit::DSIConnSettingRequestMap Settings(const std::vector<std::pair<std::string, std::string>>& entries)
{
    Kit::DSIConnSettingRequestMap settings;
    for (const auto& [key, value] : entries) {
        // A key listed twice keeps its later value.
        settings[Kit::WString(key)] = Kit::Variant(Kit::WString(value));
    }
    return settings;
}

} // namespace ConnectionTest
