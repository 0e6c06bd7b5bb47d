#pragma once

#include "DiagState.h"
#include "SQLState.h"
#include "WString.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace Kit {

// The kit's error: a diagnostic state (or an SQLSTATE text in its place) with either a message
// key of a component's message file and its parameters, or a ready ("literal") text. The API
// layer turns it into an ODBC diagnostic record.
class ErrorException : public std::exception {
public:
    // Component numbers: the kit's own message file, and the driver's.
    static constexpr int32_t KIT_COMPONENT = 2;

    // Message-key forms.
    ErrorException(DiagState state, int32_t componentId, const WString& messageKey,
                   const std::vector<WString>& messageParams = {}, int64_t rowNumber = -1,
                   int32_t columnNumber = -1);
    ErrorException(const SQLState& state, int32_t componentId, const WString& messageKey,
                   const std::vector<WString>& messageParams = {}, int64_t rowNumber = -1,
                   int32_t columnNumber = -1);

    // Literal-text forms: the text is the whole message.
    ErrorException(bool isWarning, DiagState state, int32_t nativeErrorCode, const WString& text,
                   int64_t rowNumber = -1, int32_t columnNumber = -1);
    ErrorException(bool isWarning, const SQLState& state, int32_t nativeErrorCode, const WString& text,
                   int64_t rowNumber = -1, int32_t columnNumber = -1);

    // The diagnostic state; for an SQLSTATE text, the state with that SQLSTATE, or
    // DIAG_GENERAL_ERROR when the kit has none (then HasCustomState tells).
    DiagState GetStateKey() const { return m_state; }
    bool HasCustomState() const { return m_hasCustomState; }
    const SQLState& GetCustomState() const { return m_customState; }
    // The SQLSTATE the diagnostic record shows.
    std::string GetSqlState() const;

    bool IsWarning() const { return m_isWarning; }
    bool HasMessageKey() const { return !m_isLiteral; }
    int32_t GetComponentId() const { return m_componentId; }
    // The message key, or the literal text.
    const WString& GetMessageKeyOrText() const { return m_keyOrText; }
    bool HasMessageParams() const { return !m_params.empty(); }
    const std::vector<WString>& GetMessageParams() const { return m_params; }

    int32_t GetNativeErrorCode() const { return m_nativeErrorCode; }
    void SetNativeErrorCode(int32_t code) { m_nativeErrorCode = code; }
    int64_t GetRowNumber() const { return m_rowNumber; }
    int32_t GetColumnNumber() const { return m_columnNumber; }

    // The key or text in UTF-8, with the parameters after a key.
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    ErrorException(DiagState state, const SQLState& customState, bool hasCustomState, bool isWarning,
                   bool isLiteral, int32_t componentId, int32_t nativeErrorCode, const WString& keyOrText,
                   const std::vector<WString>& params, int64_t rowNumber, int32_t columnNumber);
    static DiagState StateOf(const SQLState& state);
    std::string BuildWhat() const;

    DiagState m_state;
    SQLState m_customState;
    bool m_hasCustomState;
    bool m_isWarning;
    bool m_isLiteral;
    int32_t m_componentId;
    int32_t m_nativeErrorCode;
    WString m_keyOrText;
    std::vector<WString> m_params;
    int64_t m_rowNumber;
    int32_t m_columnNumber;
    std::string m_what;
};

} // namespace Kit
