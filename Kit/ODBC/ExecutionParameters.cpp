#include "ExecutionParameters.h"

#include "DSIDriverSingleton.h"
#include "ParameterDescriptors.h"

namespace Kit {

void DescribeParameters(StmtHandle& stmt) {
  stmt.paramExecution.reset();
  stmt.parameters = std::make_unique<ParameterManager>();
  stmt.Executor()->PopulateParameters(stmt.parameters.get());
}

SQLRETURN RunWithParameters(StmtHandle& stmt) {
  const Descriptor& apd = stmt.Apd();
  const Descriptor& ipd = stmt.Ipd();
  stmt.paramExecution.reset();
  stmt.paramExecution = std::make_unique<ParameterExecution>(
      *stmt.parameters, ReadBindings(apd, ipd, stmt.parameters->Count()), ReadArrayShape(apd, ipd),
      *DSIDriverSingleton::GetUtilityFactory(), &stmt.Listener(), stmt.Diag());
  try {
    SQLRETURN rc = stmt.paramExecution->Start();
    if (rc == SQL_NEED_DATA) return rc;
    if (rc == SQL_SUCCESS) rc = stmt.paramExecution->Execute(*stmt.Executor(), &stmt.Listener());
    stmt.paramExecution.reset();
    return rc;
  } catch (...) {
    stmt.paramExecution.reset();
    throw;
  }
}

}  // namespace Kit
