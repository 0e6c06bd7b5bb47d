#pragma once

#include "Diagnostics.h"
#include "IWarningListener.h"

namespace Kit {

// The warning listener of one handle: each warning the driver posts becomes a record in the
// handle's diagnostic area. A preformatted text gets the prefix of every other record.
class DiagnosticListener : public IWarningListener {
 public:
  explicit DiagnosticListener(Diagnostics& diag) : m_diag(diag) {}

  void PostWarning(const ErrorException& warning, DiagState state) override;
  void PostWarning(const ErrorException& warning, const SQLState& state) override;
  void PostPreformattedWarning(DiagState state, int32_t nativeErrorCode, const WString& text, int64_t rowNumber,
                               int32_t columnNumber) override;
  void PostPreformattedWarning(const SQLState& state, int32_t nativeErrorCode, const WString& text,
                               int64_t rowNumber, int32_t columnNumber) override;

 private:
  Diagnostics& m_diag;
};

}  // namespace Kit
