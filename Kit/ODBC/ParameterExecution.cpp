/*
 * Carries the parameters of a prepared statement through one execution after another. Construction
 * turns each binding into a ParameterInput and attaches it to its source, Start converts or
 * settles the sets, and Execute hands the iterator and the statuses to the executor. Start must
 * come before each Execute, and when it returns SQL_NEED_DATA the values have to be collected
 * through Data() first.
 */
#include "ParameterExecution.h"

#include "OdbcError.h"
#include "ParameterRowListener.h"

namespace Kit {
namespace {

// Output parameters are not offered (SQLBindParameter refuses them), so the driver's output
// sets are always empty.
class NoParameterSets : public IParameterSetIter, private IParameterSet {
 public:
  bool Next() override { return false; }
  IParameterSet* GetParameterSet() override { return this; }
  std::uint64_t GetParameterSetIndex() override { return 0; }
  std::uint64_t GetParameterSetCount() override { return 0; }

 private:
  void GetParamSources(std::vector<IParameterSource*>& sources) override { sources.clear(); }
};

// A statement without parameters runs once, whatever the array size says.
ParameterArrayShape ShapeFor(const ParameterManager& manager, ParameterArrayShape shape) {
  if (manager.Count() == 0) {
    shape.size = 1;
    shape.operations = nullptr;
  }
  return shape;
}

}  // namespace

ParameterExecution::ParameterExecution(ParameterManager& manager, const std::vector<BoundParameter>& bindings,
                                       const ParameterArrayShape& shape, UtilityFactory& factories,
                                       IWarningListener* listener, Diagnostics& diag)
    : m_sources(manager.Sources()),
      m_bindings(bindings),
      m_requestedShape(shape),
      m_shape(ShapeFor(manager, shape)),
      m_statuses(m_shape),
      m_sets(m_sources, m_shape, m_statuses, diag) {
  if (bindings.size() < m_sources.size()) ThrowOdbcError(DIAG_COUNT_FIELD_INCORRECT, "COUNT field incorrect");
  for (std::size_t i = 0; i < m_sources.size(); ++i) {
    m_inputs.push_back(std::make_unique<ParameterInput>(m_sources[i]->GetParameterNumber(), bindings[i],
                                                        m_sources[i]->Description().sqlType, m_shape, factories,
                                                        listener));
  }
  // Sources get their inputs only after every input exists: a constructor that throws runs no
  // destructor, so sources set earlier would be left pointing at freed inputs.
  for (std::size_t i = 0; i < m_sources.size(); ++i) m_sources[i]->SetInput(m_inputs[i].get());
}

ParameterExecution::~ParameterExecution() {
  // The sources belong to the manager and may outlive this object, so they must not keep pointers
  // to inputs about to be freed.
  for (ParameterSource* source : m_sources) source->SetInput(nullptr);
}

bool ParameterExecution::Fits(const std::vector<BoundParameter>& bindings, const ParameterArrayShape& shape) const {
  // Compares the requested shape, since m_shape may have been reduced to a single set.
  return bindings == m_bindings && shape == m_requestedShape;
}

bool ParameterExecution::AnyDataAtExecution() const {
  for (SQLULEN row = 0; row < m_shape.size; ++row) {
    if (m_shape.Ignores(row)) continue;
    for (const auto& input : m_inputs)
      if (input->IsDataAtExecution(row)) return true;
  }
  return false;
}

SQLRETURN ParameterExecution::Start() {
  m_data.reset();
  m_statuses.Restart();
  m_sets.Restart();
  for (const auto& input : m_inputs) input->ReconsiderDataAtExecution();
  if (!AnyDataAtExecution()) {
    for (const auto& input : m_inputs) input->RuleOutDataAtExecution();
    return m_sets.Prime() ? SQL_SUCCESS : SQL_ERROR;
  }
  // Walking all sets now converts the values already present and records each row's outcome;
  // Replay then rewinds so that the driver later sees just the delivered sets.
  while (m_sets.Next()) {
  }
  m_sets.Replay();
  if (m_statuses.Delivered() == 0) return SQL_ERROR;
  m_data = std::make_unique<DataAtExecution>(m_sources, m_statuses);
  return SQL_NEED_DATA;
}

SQLRETURN ParameterExecution::Execute(IQueryExecutor& executor, IWarningListener* listener) {
  if (m_data) m_data->Push(executor);
  NoParameterSets outputs;
  ParameterRowListener rows(*listener, m_statuses);
  try {
    executor.Execute(&rows, &m_sets, &outputs, &m_statuses);
  } catch (...) {
    // Taken() tells how many sets the driver had asked for before it threw.
    m_statuses.SettleFailedExecution(m_sets.Taken());
    throw;
  }
  return m_statuses.Outcome(SQL_SUCCESS);
}

}  // namespace Kit
