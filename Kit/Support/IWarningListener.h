#pragma once

#include "DiagState.h"
#include "SQLState.h"
#include "WString.h"

#include <cstdint>

namespace Kit {

class ErrorException;

// Collects warnings for the handle that is running a call; each becomes a diagnostic record
// and the call returns SQL_SUCCESS_WITH_INFO.
class IWarningListener {
public:
    virtual ~IWarningListener() = default;

    // The exception's message (looked up when it has a key) under the given state.
    virtual void PostWarning(const ErrorException& warning, DiagState state) = 0;
    virtual void PostWarning(const ErrorException& warning, const SQLState& state) = 0;

    // A warning whose text needs no lookup; the record still gets its "[vendor][component]" prefix.
    virtual void PostPreformattedWarning(DiagState state, int32_t nativeErrorCode, const WString& text,
                                         int64_t rowNumber = -1, int32_t columnNumber = -1) = 0;
    virtual void PostPreformattedWarning(const SQLState& state, int32_t nativeErrorCode, const WString& text,
                                         int64_t rowNumber = -1, int32_t columnNumber = -1) = 0;
};

} // namespace Kit
