#include "ExecutionParameters.h"

#include "OdbcError.h"

namespace Kit {
namespace {

// The one parameter set of a statement without parameters.
class EmptyParameterSets : public IParameterSetIter, private IParameterSet {
 public:
  explicit EmptyParameterSets(std::uint64_t count) : m_count(count) {}

  bool Next() override { return m_index < m_count ? ++m_index, true : false; }
  IParameterSet* GetParameterSet() override { return this; }
  std::uint64_t GetParameterSetIndex() override { return m_index; }
  std::uint64_t GetParameterSetCount() override { return m_count; }

 private:
  void GetParamSources(std::vector<IParameterSource*>& sources) override { sources.clear(); }

  std::uint64_t m_count;
  std::uint64_t m_index = 0;
};

class IgnoredStatuses : public IParameterSetStatusSet {
 public:
  void SetStatus(std::uint64_t, DSIParamSetStatus) override {}
};

}  // namespace

void DescribeParameters(StmtHandle&) {}

SQLRETURN RunWithParameters(StmtHandle& stmt) {
  IQueryExecutor& executor = *stmt.Executor();
  if (executor.GetNumParams() > 0) ThrowOdbcError(DIAG_WRONG_NUM_PARAMS, "Wrong number of parameters");
  EmptyParameterSets input(1);
  EmptyParameterSets output(0);
  IgnoredStatuses statuses;
  executor.Execute(&stmt.Listener(), &input, &output, &statuses);
  return SQL_SUCCESS;
}

}  // namespace Kit
