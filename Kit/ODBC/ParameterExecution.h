#pragma once
// The executions of a prepared statement's parameters: the statement's parameters bound to the
// application's buffers, and per execution the parameter sets, their statuses and the values due
// at execution. An execution lives from SQLExecute (or SQLExecDirect) until the driver has run,
// across the SQLParamData and SQLPutData calls in between; the bound inputs stay for the next
// execution while the application's bindings stay the same.

#include <memory>
#include <vector>

#include "DataAtExecution.h"
#include "ParameterManager.h"
#include "ParameterSetIter.h"

namespace Kit {

class ParameterExecution {
 public:
  // bindings holds the bound records in parameter order; fewer than the statement has is 07002,
  // more are not used. Throws 07006 for a pair of types that does not convert.
  ParameterExecution(ParameterManager& manager, const std::vector<BoundParameter>& bindings,
                     const ParameterArrayShape& shape, UtilityFactory& factories, IWarningListener* listener,
                     Diagnostics& diag);
  ~ParameterExecution();
  ParameterExecution(const ParameterExecution&) = delete;
  ParameterExecution& operator=(const ParameterExecution&) = delete;

  // Whether an execution with these bindings and this array shape can run through this object:
  // its conversions were chosen for exactly these.
  bool Fits(const std::vector<BoundParameter>& bindings, const ParameterArrayShape& shape) const;

  // Starts an execution and settles its sets before the driver runs: SQL_SUCCESS when they are
  // ready, SQL_NEED_DATA when values are due at execution (Data() walks them), SQL_ERROR when no
  // set converts (the diagnostics say why).
  SQLRETURN Start();
  DataAtExecution* Data() { return m_data.get(); }

  // Runs the executor over the sets; SQL_SUCCESS_WITH_INFO when some of them failed, SQL_ERROR
  // when all did. Throws what the executor throws.
  SQLRETURN Execute(IQueryExecutor& executor, IWarningListener* listener);

 private:
  bool AnyDataAtExecution() const;

  std::vector<ParameterSource*> m_sources;
  std::vector<BoundParameter> m_bindings;
  ParameterArrayShape m_requestedShape;
  std::vector<std::unique_ptr<ParameterInput>> m_inputs;
  ParameterArrayShape m_shape;
  ParameterStatusSet m_statuses;
  ParameterSetIter m_sets;
  std::unique_ptr<DataAtExecution> m_data;
};

}  // namespace Kit
