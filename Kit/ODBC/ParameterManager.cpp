/*
 * Owns the statement's parameters and hands out plain pointers to them, translating numbers that
 * start at 1 into vector positions.
 */
#include "ParameterManager.h"

#include "OdbcError.h"

namespace Kit {

IParameterSource* ParameterManager::RegisterParameter(std::uint16_t number) {
  if (number == 0) ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index");
  // Registering 3 first also creates 1 and 2; a number already known returns its existing source.
  while (m_sources.size() < number)
    m_sources.push_back(std::make_unique<ParameterSource>(static_cast<std::uint16_t>(m_sources.size() + 1)));
  return m_sources[number - 1].get();
}

ParameterSource* ParameterManager::Find(std::uint16_t number) {
  return number == 0 || number > m_sources.size() ? nullptr : m_sources[number - 1].get();
}

std::vector<ParameterSource*> ParameterManager::Sources() const {
  std::vector<ParameterSource*> sources;
  for (const auto& source : m_sources) sources.push_back(source.get());
  return sources;
}

}  // namespace Kit
