/*
 * Routes calls about the parameter's value to the execution's ParameterInput, which must be set
 * before LoadRow runs.
 */
#include "ParameterSource.h"

namespace Kit {

std::int16_t ParameterSource::GetSqlType() { return m_input != nullptr ? m_input->SqlType() : m_description.sqlType; }

SqlData* ParameterSource::GetInputSqlData() { return m_input != nullptr ? m_input->Value() : nullptr; }

void ParameterSource::LoadRow(SQLULEN row) {
  m_pushed = m_input->IsDataAtExecution(row);
  if (!m_pushed) m_input->Load(row);
}

}  // namespace Kit
