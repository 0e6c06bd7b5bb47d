/*
 * Keeps a status for each row of a parameter array in its own vector and copies it into the
 * application's arrays where those exist. Rows enter through Deliver or Fail, which count them as
 * processed, while later statuses arrive by set number and are turned back into rows. Write keeps
 * the failure count in step, and Outcome reads that count.
 */
#include "ParameterStatusSet.h"

#include "OdbcError.h"

namespace Kit {
namespace {

SQLUSMALLINT OdbcStatus(DSIParamSetStatus status) {
  switch (status) {
    case DSI_PARAM_SET_SUCCESS:
      return SQL_PARAM_SUCCESS;
    case DSI_PARAM_SET_SUCCESS_WITH_INFO:
      return SQL_PARAM_SUCCESS_WITH_INFO;
    default:
      return SQL_PARAM_ERROR;
  }
}

}  // namespace

ParameterStatusSet::ParameterStatusSet(const ParameterArrayShape& shape) : m_shape(shape) { Restart(); }

void ParameterStatusSet::Restart() {
  m_rows.clear();
  m_rowStatus.assign(m_shape.size, SQL_PARAM_UNUSED);
  m_processed = 0;
  m_failed = 0;
  if (m_shape.statuses != nullptr)
    for (SQLULEN row = 0; row < m_shape.size; ++row) m_shape.statuses[row] = SQL_PARAM_UNUSED;
  if (m_shape.processed != nullptr) *m_shape.processed = 0;
}

std::uint64_t ParameterStatusSet::Deliver(SQLULEN row) {
  m_rows.push_back(row);
  CountProcessed();
  return m_rows.size();
}

void ParameterStatusSet::Fail(SQLULEN row) {
  CountProcessed();
  Write(row, SQL_PARAM_ERROR);
}

void ParameterStatusSet::SetStatus(std::uint64_t setNumber, DSIParamSetStatus status) {
  // Numbers start at 1, and RowOf subtracts 1 unchecked, so both ends are tested here.
  if (setNumber == 0 || setNumber > m_rows.size())
    ThrowOdbcError(DIAG_GENERAL_ERROR, "Status of a parameter set that was not executed");
  Write(RowOf(setNumber), OdbcStatus(status));
}

void ParameterStatusSet::SettleFailedExecution(std::uint64_t taken) {
  // `taken` must not exceed Delivered().
  for (std::uint64_t set = 1; set <= taken; ++set)
    if (m_rowStatus[RowOf(set)] == SQL_PARAM_UNUSED) Write(RowOf(set), SQL_PARAM_DIAG_UNAVAILABLE);
  // Recounted from the statuses: with four rows delivered and two taken, the count drops from 4 to
  // 2.
  m_processed = 0;
  for (const SQLUSMALLINT status : m_rowStatus) m_processed += status != SQL_PARAM_UNUSED;
  if (m_shape.processed != nullptr) *m_shape.processed = m_processed;
}

SQLRETURN ParameterStatusSet::Outcome(SQLRETURN executed) const {
  if (executed != SQL_SUCCESS || m_failed == 0) return executed;
  return AllFailed() ? SQL_ERROR : SQL_SUCCESS_WITH_INFO;
}

void ParameterStatusSet::Write(SQLULEN row, SQLUSMALLINT status) {
  const bool failed = status == SQL_PARAM_ERROR;
  // Only a change into or out of SQL_PARAM_ERROR moves the count, so repeating a status counts
  // once.
  if (failed != (m_rowStatus[row] == SQL_PARAM_ERROR)) failed ? ++m_failed : --m_failed;
  m_rowStatus[row] = status;
  if (m_shape.statuses != nullptr) m_shape.statuses[row] = status;
}

void ParameterStatusSet::CountProcessed() {
  ++m_processed;
  if (m_shape.processed != nullptr) *m_shape.processed = m_processed;
}

}  // namespace Kit
