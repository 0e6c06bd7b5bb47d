/*
 * Writes invalid attribute identifiers as warnings and passes other errors to the base class.
 */
#include "KLog.h"

#include "ErrorException.h"

void KLog::LogError(const char* nameSpace, const char* className, const char* functionName,
                    const Kit::ErrorException& error)
{
    if (error.GetStateKey() != Kit::DIAG_INVALID_ATTR_OPT_ID) {
        Kit::DSILog::LogError(nameSpace, className, functionName, error);
        return;
    }
    const std::string text = error.GetMessageKeyOrText().GetAsAnsiString();
    // The text goes through "%s" because it may contain percent signs.
    LogWarning(nameSpace, className, functionName, "%s", text.c_str());
}
