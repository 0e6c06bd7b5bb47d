#pragma once

#include <cstdarg>

namespace Kit {

class ErrorException;

// Log levels: a line is written when the logger's level is at or above the line's.
enum LogLevel : int {
    LOG_OFF = 0,
    LOG_FATAL = 1,
    LOG_ERROR = 2,
    LOG_WARNING = 3,
    LOG_INFO = 4,
    LOG_DEBUG = 5,
    LOG_TRACE = 6
};

// The kit's logger. Each line names the namespace (component), class and function it comes
// from; the text is a printf-style format with its arguments.
class ILogger {
public:
    virtual ~ILogger() = default;

    virtual LogLevel GetLogLevel() const = 0;
    virtual void SetLogLevel(LogLevel level) = 0;

    // Writes one line at the level, when the logger's level admits it.
    virtual void LogLine(LogLevel level, const char* nameSpace, const char* className, const char* functionName,
                         const char* format, va_list args) = 0;

    // The "entering function" trace line.
    virtual void LogFunctionEntrance(const char* nameSpace, const char* className, const char* functionName) = 0;

    // An error line with the exception's state, key or text and parameters.
    virtual void LogError(const char* nameSpace, const char* className, const char* functionName,
                          const ErrorException& error) = 0;

    void LogFatal(const char* nameSpace, const char* className, const char* functionName, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void LogError(const char* nameSpace, const char* className, const char* functionName, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void LogWarning(const char* nameSpace, const char* className, const char* functionName, const char* format,
                    ...) __attribute__((format(printf, 5, 6)));
    void LogInfo(const char* nameSpace, const char* className, const char* functionName, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void LogDebug(const char* nameSpace, const char* className, const char* functionName, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void LogTrace(const char* nameSpace, const char* className, const char* functionName, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
};

} // namespace Kit
