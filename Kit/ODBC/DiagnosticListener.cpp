/*
 * Turns warnings into records of the diagnostic area it refers to, taking the SQLSTATE from either
 * a DiagState or an SQLState. Diagnostics::Add files each by its state's class, so one outside
 * class 01 lands among the errors.
 */
#include "DiagnosticListener.h"

#include "ErrorRecords.h"
#include "MessageText.h"

namespace Kit {

void DiagnosticListener::PostWarning(const ErrorException& warning, DiagState state) {
  m_diag.Add(MakeRecord(warning, GetSqlStateText(state)));
}

void DiagnosticListener::PostWarning(const ErrorException& warning, const SQLState& state) {
  m_diag.Add(MakeRecord(warning, state.GetText()));
}

void DiagnosticListener::PostPreformattedWarning(DiagState state, int32_t nativeErrorCode, const WString& text,
                                                 int64_t rowNumber, int32_t columnNumber) {
  // A negative row or column number means none; MakeRecord replaces it with the ODBC constant.
  m_diag.Add(
      MakeRecord(GetSqlStateText(state), nativeErrorCode, KitMessageText(text.GetAsUTF8()), rowNumber, columnNumber));
}

void DiagnosticListener::PostPreformattedWarning(const SQLState& state, int32_t nativeErrorCode, const WString& text,
                                                 int64_t rowNumber, int32_t columnNumber) {
  m_diag.Add(MakeRecord(state.GetText(), nativeErrorCode, KitMessageText(text.GetAsUTF8()), rowNumber,
                        columnNumber));
}

}  // namespace Kit
