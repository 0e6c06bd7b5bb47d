/*
 * Checks the kit's log writer by writing to a real file in a temporary folder and reading that
 * file back. Each test first calls Configure, which writes a settings file and points an
 * environment variable at it, then builds a DSILog and logs through it. ReadLines then gives the
 * written lines for comparison. The tests cover the level filter, the shape of a line, the
 * settings that keep the log silent, a level change on a live log and writes from several threads.
 */
#include "DSILog.h"
#include "ErrorException.h"
#include "SettingReader.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const VARIABLE = "KIT_TEST_LOG_INI";

class DSILogTest : public ::testing::Test {
protected:
    // Points the settings at a file with the given level and the temporary folder as LogPath.
    void Configure(const std::string& level, bool withPath = true)
    {
        // The level goes in as text, so a test can also pass an empty or non-numeric one.
        std::string content = "[Driver]\nLogLevel=" + level + "\n";
        if (withPath) {
            content += "LogPath=" + m_folder.Path() + "\n";
        }
        m_settings = m_folder.Write("settings.ini", content);
        // The last argument 1 replaces an earlier value, which a test that calls Configure several
        // times depends on.
        setenv(VARIABLE, m_settings.c_str(), 1);
        Kit::SettingReader::SetConfigurationIniFile("settings.ini");
        Kit::SettingReader::SetUnixConfigEnvVariable(VARIABLE);
    }

    // The environment belongs to the whole process, so the variable is removed lest a later test
    // find a path into a deleted folder.
    void TearDown() override { unsetenv(VARIABLE); }

    std::vector<std::string> ReadLines(const std::string& name) const
    {
        // A file that was never created gives an empty list, just like an empty file, so callers
        // can't tell the two apart.
        std::ifstream in(m_folder.Path() + "/" + name);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    TempFolder m_folder;
    std::string m_settings;
};

TEST_F(DSILogTest, WritesOnlyLinesAtOrBelowItsLevel)
{
    Configure("4");
    Kit::DSILog log("kestova_driver.log");
    EXPECT_EQ(log.GetLogLevel(), Kit::LOG_INFO);
    // Level 4 is LOG_INFO, so the first four calls reach the file and the debug, trace and
    // function entrance calls are dropped.
    log.LogFatal("Kestova", "KDriver", "Start", "fatal %d", 1);
    log.LogError("Kestova", "KDriver", "Start", "error %s", "two");
    log.LogWarning("Kestova", "KDriver", "Start", "warning");
    log.LogInfo("Kestova", "KDriver", "Start", "ODBC Version is: %u", 3u);
    log.LogDebug("Kestova", "KDriver", "Start", "debug");
    log.LogTrace("Kestova", "KDriver", "Start", "trace");
    log.LogFunctionEntrance("Kestova", "KDriver", "CreateEnvironment");

    // The log is still open here, so its lines must reach the file without waiting for the
    // destructor.
    std::vector<std::string> lines = ReadLines("kestova_driver.log");
    ASSERT_EQ(lines.size(), 4u);
    const std::regex shape(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [A-Z]+ \d+ Kestova::KDriver::Start: .*)");
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
    }
    EXPECT_NE(lines[0].find(" FATAL "), std::string::npos);
    EXPECT_NE(lines[1].find("error two"), std::string::npos);
    EXPECT_NE(lines[3].find(" INFO "), std::string::npos);
    EXPECT_NE(lines[3].find("ODBC Version is: 3"), std::string::npos);
}

TEST_F(DSILogTest, TraceLevelWritesFunctionEntranceAndErrors)
{
    Configure("6");
    Kit::DSILog log("conn.log");
    log.LogFunctionEntrance("Kestova", "KConnection", "Connect");
    // An exception is logged as its SQLSTATE, key and parameters, here "08001: KConnectFailed:
    // timeout", not as text from a message file.
    Kit::ErrorException error(Kit::DIAG_UNABLE_TO_ESTABLISH_CONN, 101, "KConnectFailed", {"timeout"});
    log.LogError("Kestova", "KConnection", "Connect", error);
    std::vector<std::string> lines = ReadLines("conn.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("TRACE"), std::string::npos);
    EXPECT_NE(lines[0].find("Kestova::KConnection::Connect: Entering function"), std::string::npos);
    EXPECT_NE(lines[1].find("ERROR"), std::string::npos);
    EXPECT_NE(lines[1].find("08001: KConnectFailed: timeout"), std::string::npos);
}

TEST_F(DSILogTest, NothingIsWrittenWhenOffOrWithoutAFolder)
{
    struct Case {
        const char* level;
        bool withPath;
    };
    // Level 0, an empty level and a word that is no level each switch logging off; the last case
    // has the highest level used here but no LogPath.
    const Case cases[] = {{"0", true}, {"", true}, {"verbose", true}, {"6", false}};
    for (const Case& c : cases) {
        Configure(c.level, c.withPath);
        Kit::DSILog log("silent.log");
        log.LogFatal("Kestova", "KDriver", "Start", "should not appear");
        EXPECT_TRUE(ReadLines("silent.log").empty()) << "level '" << c.level << "'";
    }
}

TEST_F(DSILogTest, LevelCanBeChangedAtRunTime)
{
    Configure("1");
    Kit::DSILog log("change.log");
    log.LogInfo("Kestova", "K", "F", "hidden");
    // The new level applies to the open log at once: the info line before it was dropped at level
    // 1, the debug line after it is kept.
    log.SetLogLevel(Kit::LOG_DEBUG);
    log.LogDebug("Kestova", "K", "F", "shown");
    std::vector<std::string> lines = ReadLines("change.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("shown"), std::string::npos);
}

TEST_F(DSILogTest, LinesFromManyThreadsStayWhole)
{
    Configure("6");
    Kit::DSILog log("threads.log");
    const int threadCount = 8;
    const int linesPerThread = 300;
    // Long lines make it likelier that unsynchronised writes would mix and fail the pattern below.
    const std::string padding(200, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The thread number is captured by value because the loop changes it while threads run;
        // the rest is shared by reference and outlives them through the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < linesPerThread; ++i) {
                log.LogInfo("Kestova", "KThread", "Run", "thread %d line %d %s end", t, i, padding.c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<std::string> lines = ReadLines("threads.log");
    ASSERT_EQ(lines.size(), static_cast<size_t>(threadCount * linesPerThread));
    // One digit is enough for thread numbers 0 to 7; more than ten threads would need a wider
    // group.
    const std::regex whole(R"(.* INFO \d+ Kestova::KThread::Run: thread (\d) line (\d+) x{200} end)");
    std::vector<int> seen(threadCount, 0);
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
        ++seen[std::stoi(match[1])];
    }
    // The total of 8 * 300 = 2400 could hide a lost line behind a doubled one, so each thread's
    // share is counted too.
    for (int count : seen) {
        EXPECT_EQ(count, linesPerThread);
    }
}

} // namespace
