#pragma once
// The warning listener the driver sees while it runs over parameter sets. The driver numbers a
// failed set's record with the set's number; the application reads it (SQL_DIAG_ROW_NUMBER) as
// the row of its parameter array, which differs once rows were ignored or failed in the kit.

#include "IWarningListener.h"
#include "ParameterStatusSet.h"

namespace Kit {

class ParameterRowListener : public IWarningListener {
 public:
  ParameterRowListener(IWarningListener& target, const ParameterStatusSet& statuses)
      : m_target(target), m_statuses(statuses) {}

  void PostWarning(const ErrorException& warning, DiagState state) override;
  void PostWarning(const ErrorException& warning, const SQLState& state) override;
  void PostPreformattedWarning(DiagState state, int32_t nativeErrorCode, const WString& text, int64_t rowNumber,
                               int32_t columnNumber) override;
  void PostPreformattedWarning(const SQLState& state, int32_t nativeErrorCode, const WString& text,
                               int64_t rowNumber, int32_t columnNumber) override;

 private:
  int64_t ArrayRow(int64_t setNumber) const;

  IWarningListener& m_target;
  const ParameterStatusSet& m_statuses;
};

}  // namespace Kit
