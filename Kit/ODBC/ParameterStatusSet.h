#pragma once
// The outcome of each parameter set of one execution, written where the application asked
// (SQL_ATTR_PARAM_STATUS_PTR, SQL_ATTR_PARAMS_PROCESSED_PTR). The driver numbers the sets it
// receives from 1; rows the kit passed over (ignored, or not convertible) get no number, so
// the set keeps which row each number stands for.

#include <vector>

#include "IParameterSetStatusSet.h"
#include "ParameterBinding.h"

namespace Kit {

class ParameterStatusSet : public IParameterSetStatusSet {
 public:
  // Every row starts unused and nothing processed.
  explicit ParameterStatusSet(const ParameterArrayShape& shape);
  // So again, for the next execution over the same array.
  void Restart();

  // The iterator's record of each row it leaves: handed to the driver as the next set
  // (returns its number), or failed before reaching it.
  std::uint64_t Deliver(SQLULEN row);
  void Fail(SQLULEN row);

  void SetStatus(std::uint64_t setNumber, DSIParamSetStatus status) override;

  // After an execution that failed: of the sets delivered, those the driver took (numbered up to
  // `taken`) but gave no status cannot tell what became of them, and those it never took were
  // not processed after all.
  void SettleFailedExecution(std::uint64_t taken);

  std::uint64_t Delivered() const { return m_rows.size(); }
  SQLULEN RowOf(std::uint64_t setNumber) const { return m_rows[setNumber - 1]; }
  // SQL_SUCCESS_WITH_INFO for an execution that succeeded while some sets failed, SQL_ERROR
  // when every set failed: nothing of it was done.
  SQLRETURN Outcome(SQLRETURN executed) const;
  bool AllFailed() const { return m_failed > 0 && m_failed == m_processed; }

 private:
  void Write(SQLULEN row, SQLUSMALLINT status);
  void CountProcessed();

  ParameterArrayShape m_shape;
  std::vector<SQLULEN> m_rows;
  // Each row's status, also where the application keeps none.
  std::vector<SQLUSMALLINT> m_rowStatus;
  SQLULEN m_processed = 0;
  SQLULEN m_failed = 0;
};

}  // namespace Kit
