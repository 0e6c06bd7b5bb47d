/*
 * Forwards printf-style logging calls, one function per level, to the single virtual LogLine. The
 * level is not tested here: a logger's LogLine decides whether the line is written.
 */
#include "ILogger.h"

namespace Kit {

// Packs the caller's variable arguments into a va_list that lives until LogLine returns. It relies
// on the parameter names nameSpace, className, functionName and format, and on format being the
// last named one, as va_start requires.
#define KIT_LOG_AT(level)                                                     \
    va_list args;                                                             \
    va_start(args, format);                                                   \
    LogLine(level, nameSpace, className, functionName, format, args);         \
    va_end(args)

void ILogger::LogFatal(const char* nameSpace, const char* className, const char* functionName, const char* format, ...)
{
    KIT_LOG_AT(LOG_FATAL);
}

void ILogger::LogError(const char* nameSpace, const char* className, const char* functionName, const char* format, ...)
{
    KIT_LOG_AT(LOG_ERROR);
}

void ILogger::LogWarning(const char* nameSpace, const char* className, const char* functionName, const char* format,
                         ...)
{
    KIT_LOG_AT(LOG_WARNING);
}

void ILogger::LogInfo(const char* nameSpace, const char* className, const char* functionName, const char* format, ...)
{
    KIT_LOG_AT(LOG_INFO);
}

void ILogger::LogDebug(const char* nameSpace, const char* className, const char* functionName, const char* format, ...)
{
    KIT_LOG_AT(LOG_DEBUG);
}

void ILogger::LogTrace(const char* nameSpace, const char* className, const char* functionName, const char* format, ...)
{
    KIT_LOG_AT(LOG_TRACE);
}

#undef KIT_LOG_AT

} // namespace Kit
