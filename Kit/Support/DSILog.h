#pragma once

#include "ILogger.h"

#include <atomic>
#include <mutex>
#include <string>

namespace Kit {

// A log file. Its name is given at construction; its folder and level come from the driver
// settings "LogPath" and "LogLevel" (0 off to 6 trace, see SettingReader). With an empty
// LogPath nothing is written whatever the level. The file is opened on the first line written,
// with owner-only permissions, and appended to; each line is written whole under the log's
// lock, so lines from several threads never interleave. Failures to open or write are silent:
// logging never fails the caller.
class DSILog : public ILogger {
public:
    explicit DSILog(const std::string& fileName);
    ~DSILog() override;
    DSILog(const DSILog&) = delete;
    DSILog& operator=(const DSILog&) = delete;

    using ILogger::LogError;

    LogLevel GetLogLevel() const override { return m_level.load(); }
    void SetLogLevel(LogLevel level) override { m_level.store(level); }

    void LogLine(LogLevel level, const char* nameSpace, const char* className, const char* functionName,
                 const char* format, va_list args) override __attribute__((format(printf, 6, 0)));
    void LogFunctionEntrance(const char* nameSpace, const char* className, const char* functionName) override;
    void LogError(const char* nameSpace, const char* className, const char* functionName,
                  const ErrorException& error) override;

    // The file the log writes to; "" when it has no folder.
    const std::string& GetFilePath() const { return m_filePath; }

protected:
    // One line of the file, with its newline.
    virtual std::string FormatLogLine(LogLevel level, const char* nameSpace, const char* className,
                                      const char* functionName, const std::string& message) const;

private:
    void Write(const std::string& line);

    std::string m_filePath;
    std::atomic<LogLevel> m_level;
    std::mutex m_mutex;
    int m_fd;
    bool m_openFailed;
};

} // namespace Kit
