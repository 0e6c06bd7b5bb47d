/*
 * Formats log lines and appends them to a file, with folder and level taken from the driver's
 * settings. LogLine filters by level, expands the message, has FormatLogLine add time, level,
 * thread and function, and passes the result to Write. Only Write takes the mutex, which guards
 * the descriptor and the failed-open flag; formatting runs outside it. The level is atomic, so it
 * can be read and changed without the lock.
 */
#include "DSILog.h"

#include "ErrorException.h"
#include "NumberConverter.h"
#include "SettingReader.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <sys/syscall.h>

namespace Kit {
namespace {

// Indexed by the numeric log level, so the order must follow the values from 0 to 6.
const char* const LEVEL_NAMES[] = {"OFF", "FATAL", "ERROR", "WARNING", "INFO", "DEBUG", "TRACE"};

LogLevel ReadLogLevel()
{
    int32_t level = NumberConverter::ConvertStringToInt32(SettingReader::ReadSetting("LogLevel"), false);
    // A number out of range turns logging off instead of being clamped: 7 gives LOG_OFF, not
    // trace.
    return (level >= LOG_OFF && level <= LOG_TRACE) ? static_cast<LogLevel>(level) : LOG_OFF;
}

std::string BuildFilePath(const std::string& fileName)
{
    std::string folder = SettingReader::ReadSetting("LogPath");
    if (folder.empty()) {
        // An empty path is the mark LogLine uses to drop everything.
        return std::string();
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder + fileName;
}

std::string FormatText(const char* format, va_list args)
{
    va_list copy;
    // Formatting consumes a va_list, so the first pass uses a copy and leaves `args` for a
    // possible second pass.
    va_copy(copy, args);
    char small[512];
    int length = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    // On a formatting error the raw format is logged, so the line is not lost.
    if (length < 0) {
        return std::string(format);
    }
    // The returned length excludes the terminator: 511 characters fit in the 512 bytes, 512 do
    // not.
    if (static_cast<size_t>(length) < sizeof(small)) {
        return std::string(small, static_cast<size_t>(length));
    }
    // One extra byte for the terminator, which the resize below drops again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string Timestamp()
{
    using namespace std::chrono;
    system_clock::time_point now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    // The remainder of the milliseconds since the epoch: a count ending in 4123 gives 123.
    long millis = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%03ld", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

} // namespace

// Both settings are read once, here; afterwards only SetLogLevel changes the level. The file is
// not opened yet.
DSILog::DSILog(const std::string& fileName)
    : m_filePath(BuildFilePath(fileName)), m_level(ReadLogLevel()), m_fd(-1), m_openFailed(false)
{
}

DSILog::~DSILog()
{
    // Takes no lock, so no thread may still be logging through this object.
    if (m_fd >= 0) {
        close(m_fd);
    }
}

void DSILog::LogLine(LogLevel level, const char* nameSpace, const char* className, const char* functionName,
                     const char* format, va_list args)
{
    // Runs before any formatting, so a dropped line costs little. A line given level LOG_OFF is
    // never written.
    if (level <= LOG_OFF || level > GetLogLevel() || m_filePath.empty()) {
        return;
    }
    Write(FormatLogLine(level, nameSpace, className, functionName, FormatText(format, args)));
}

void DSILog::LogFunctionEntrance(const char* nameSpace, const char* className, const char* functionName)
{
    // Called on every path of every call: off the trace level, not even the arguments are packed.
    if (m_level.load(std::memory_order_relaxed) < LOG_TRACE) {
        return;
    }
    LogTrace(nameSpace, className, functionName, "Entering function");
}

void DSILog::LogError(const char* nameSpace, const char* className, const char* functionName,
                      const ErrorException& error)
{
    // The error text is passed as an argument, so a percent sign in it is not taken for a
    // conversion.
    LogError(nameSpace, className, functionName, "%s: %s", error.GetSqlState().c_str(), error.what());
}

std::string DSILog::FormatLogLine(LogLevel level, const char* nameSpace, const char* className,
                                  const char* functionName, const std::string& message) const
{
    std::string line = Timestamp();
    line += ' ';
    line += LEVEL_NAMES[level];
    line += ' ';
    // The kernel's thread id, the number that system tools show.
    line += std::to_string(static_cast<long>(syscall(SYS_gettid)));
    line += ' ';
    // A null name part becomes empty; the separators stay, so the layout holds.
    line += nameSpace ? nameSpace : "";
    line += "::";
    line += className ? className : "";
    line += "::";
    line += functionName ? functionName : "";
    line += ": ";
    line += message;
    line += '\n';
    return line;
}

void DSILog::Write(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0 && !m_openFailed) {
        m_fd = open(m_filePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        // Remembered so that later lines do not retry: one failed open silences this log for the
        // object's lifetime.
        m_openFailed = (m_fd < 0);
    }
    if (m_fd < 0) {
        return;
    }
    size_t written = 0;
    while (written < line.size()) {
        ssize_t result = write(m_fd, line.data() + written, line.size() - written);
        // Interrupted by a signal before anything was written; the same bytes are tried again.
        if (result < 0 && errno == EINTR) {
            continue;
        }
        // Any other failure gives up the rest of this line, but the descriptor stays open for the
        // next one.
        if (result <= 0) {
            return;
        }
        // A write may take only part: after 60 of 100 bytes, the loop continues at offset 60.
        written += static_cast<size_t>(result);
    }
}

} // namespace Kit
