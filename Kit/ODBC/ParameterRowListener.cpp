/*
 * Forwards each warning to the target listener, translating a row number passed as an argument
 * from the driver's set number to the application's row, while an ErrorException goes through
 * unchanged.
 */
#include "ParameterRowListener.h"

namespace Kit {

void ParameterRowListener::PostWarning(const ErrorException& warning, DiagState state) {
  m_target.PostWarning(warning, state);
}

void ParameterRowListener::PostWarning(const ErrorException& warning, const SQLState& state) {
  m_target.PostWarning(warning, state);
}

void ParameterRowListener::PostPreformattedWarning(DiagState state, int32_t nativeErrorCode, const WString& text,
                                                   int64_t rowNumber, int32_t columnNumber) {
  m_target.PostPreformattedWarning(state, nativeErrorCode, text, ArrayRow(rowNumber), columnNumber);
}

void ParameterRowListener::PostPreformattedWarning(const SQLState& state, int32_t nativeErrorCode,
                                                   const WString& text, int64_t rowNumber, int32_t columnNumber) {
  m_target.PostPreformattedWarning(state, nativeErrorCode, text, ArrayRow(rowNumber), columnNumber);
}

// Rows count from 1, as SQL_DIAG_ROW_NUMBER does; a number that names no delivered set stays.
int64_t ParameterRowListener::ArrayRow(int64_t setNumber) const {
  // RowOf is asked only about sets 1 to Delivered().
  if (setNumber < 1 || static_cast<std::uint64_t>(setNumber) > m_statuses.Delivered()) return setNumber;
  // With row 1 ignored and rows 0 and 2 delivered, set 2 maps to row 2 and is reported as 3.
  return static_cast<int64_t>(m_statuses.RowOf(static_cast<std::uint64_t>(setNumber))) + 1;
}

}  // namespace Kit
