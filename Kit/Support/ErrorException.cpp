/*
 * Carries one diagnostic, either a message key with parameters or a literal text, together with
 * its SQLSTATE and position. The four public forms delegate to one constructor, which sets all
 * fields; the three flags passed on are custom state, warning and literal, in that order.
 */
#include "ErrorException.h"

namespace Kit {

ErrorException::ErrorException(DiagState state, int32_t componentId, const WString& messageKey,
                               const std::vector<WString>& messageParams, int64_t rowNumber,
                               int32_t columnNumber)
    : ErrorException(state, SQLState(GetSqlStateText(state)), false, false, false, componentId, 0,
                     messageKey, messageParams, rowNumber, columnNumber)
{
}

// The caller's SQLSTATE is kept beside the nearest state number, so a code without a table row is
// not lost.
ErrorException::ErrorException(const SQLState& state, int32_t componentId, const WString& messageKey,
                               const std::vector<WString>& messageParams, int64_t rowNumber,
                               int32_t columnNumber)
    : ErrorException(StateOf(state), state, true, false, false, componentId, 0, messageKey, messageParams,
                     rowNumber, columnNumber)
{
}

// Literal text belongs to no component and has no parameters, hence the 0 and the empty list.
ErrorException::ErrorException(bool isWarning, DiagState state, int32_t nativeErrorCode, const WString& text,
                               int64_t rowNumber, int32_t columnNumber)
    : ErrorException(state, SQLState(GetSqlStateText(state)), false, isWarning, true, 0, nativeErrorCode, text,
                     {}, rowNumber, columnNumber)
{
}

ErrorException::ErrorException(bool isWarning, const SQLState& state, int32_t nativeErrorCode,
                               const WString& text, int64_t rowNumber, int32_t columnNumber)
    : ErrorException(StateOf(state), state, true, isWarning, true, 0, nativeErrorCode, text, {}, rowNumber,
                     columnNumber)
{
}

// BuildWhat reads m_keyOrText and m_params, so m_what must be declared after both in the class:
// members are initialized in order of declaration.
ErrorException::ErrorException(DiagState state, const SQLState& customState, bool hasCustomState,
                               bool isWarning, bool isLiteral, int32_t componentId, int32_t nativeErrorCode,
                               const WString& keyOrText, const std::vector<WString>& params,
                               int64_t rowNumber, int32_t columnNumber)
    : m_state(state),
      m_customState(customState),
      m_hasCustomState(hasCustomState),
      m_isWarning(isWarning),
      m_isLiteral(isLiteral),
      m_componentId(componentId),
      m_nativeErrorCode(nativeErrorCode),
      m_keyOrText(keyOrText),
      m_params(params),
      m_rowNumber(rowNumber),
      m_columnNumber(columnNumber),
      m_what(BuildWhat())
{
}

DiagState ErrorException::StateOf(const SQLState& state)
{
    // Stays in place when FindDiagState finds no row, which is why its result can be ignored.
    DiagState found = DIAG_GENERAL_ERROR;
    FindDiagState(state.GetText().c_str(), found);
    return found;
}

std::string ErrorException::GetSqlState() const
{
    return m_hasCustomState ? m_customState.GetText() : std::string(GetSqlStateText(m_state));
}

// Uses the key itself, not its message text: key "KConnectFailed" with parameters "db1" and "5000"
// gives "KConnectFailed: db1, 5000".
std::string ErrorException::BuildWhat() const
{
    std::string what = m_keyOrText.GetAsUTF8();
    for (size_t i = 0; i < m_params.size(); ++i) {
        what += (i == 0) ? ": " : ", ";
        what += m_params[i].GetAsUTF8();
    }
    return what;
}

} // namespace Kit
