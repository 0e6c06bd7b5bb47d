#pragma once
// The parameters of a prepared statement: the executor registers and describes them once
// after preparing; SQLNumParams and SQLDescribeParam read them, executions bind them.

#include <memory>
#include <vector>

#include "IParameterManager.h"
#include "ParameterSource.h"

namespace Kit {

class ParameterManager : public IParameterManager {
 public:
  IParameterSource* RegisterParameter(std::uint16_t number) override;

  std::uint16_t Count() const { return static_cast<std::uint16_t>(m_sources.size()); }
  // number counts from 1; null when the statement has no such parameter.
  ParameterSource* Find(std::uint16_t number);
  std::vector<ParameterSource*> Sources() const;

 private:
  std::vector<std::unique_ptr<ParameterSource>> m_sources;
};

}  // namespace Kit
