/*
 * Steps through the rows of the parameter array and stops at those whose values can be sent. Prime
 * and Next share Advance, which loads rows through the sources and reports each outcome to the
 * status set, giving delivered rows their set numbers. After Replay, Advance follows the rows
 * recorded there instead of scanning the array.
 */
#include "ParameterSetIter.h"

#include "ErrorRecords.h"

namespace Kit {

ParameterSetIter::ParameterSetIter(const std::vector<ParameterSource*>& sources, const ParameterArrayShape& shape,
                                   ParameterStatusSet& statuses, Diagnostics& diag)
    : m_sources(sources), m_shape(shape), m_statuses(statuses), m_diag(diag) {
  for (SQLULEN row = 0; row < m_shape.size; ++row) m_count += !m_shape.Ignores(row);
}

void ParameterSetIter::Restart() {
  m_nextRow = 0;
  m_setNumber = 0;
  m_primed = false;
  m_replaying = false;
}

bool ParameterSetIter::Prime() {
  m_primed = Advance();
  return m_primed;
}

void ParameterSetIter::Replay() {
  m_replaying = true;
  m_primed = false;
  m_setNumber = 0;
}

bool ParameterSetIter::Next() {
  // Prime already loaded this set, so it is handed over without advancing.
  if (m_primed) {
    m_primed = false;
    return true;
  }
  return Advance();
}

bool ParameterSetIter::Advance() {
  if (m_replaying) {
    if (m_setNumber == m_statuses.Delivered()) return false;
    // Set numbers start at 1, hence the increment before the lookup.
    const SQLULEN row = m_statuses.RowOf(++m_setNumber);
    for (ParameterSource* source : m_sources) source->LoadRow(row);
    return true;
  }
  while (m_nextRow < m_shape.size) {
    const SQLULEN row = m_nextRow++;
    if (m_shape.Ignores(row)) continue;
    if (Load(row)) {
      m_setNumber = m_statuses.Deliver(row);
      return true;
    }
    m_statuses.Fail(row);
  }
  return false;
}

bool ParameterSetIter::Load(SQLULEN row) {
  try {
    for (ParameterSource* source : m_sources) source->LoadRow(row);
    return true;
  } catch (const ErrorException& e) {
    m_diag.Add(MakeRecord(e));
    return false;
  }
}

void ParameterSetIter::GetParamSources(std::vector<IParameterSource*>& sources) {
  sources.assign(m_sources.begin(), m_sources.end());
}

}  // namespace Kit
