/*
 * Carries a statement's parameters from prepare to execution. Preparing makes a new
 * ParameterManager; each execution then reads the bindings from the APD and IPD and makes or
 * reuses stmt.paramExecution. If no value is outstanding the executor runs at once; otherwise
 * NextDataAtExecution and PutData take turns until none is due, and the former runs it. A failure
 * on either path drops paramExecution, so the next execution builds a new one.
 */
#include "ExecutionParameters.h"

#include "CancellableCall.h"
#include "DSIDriverSingleton.h"
#include "Execution.h"
#include "ParameterDescriptors.h"
#include "ValueOut.h"

namespace Kit {
namespace {

// The execution stays for the next one with the same bindings; the callers drop a failed one.
SQLRETURN Run(StmtHandle& stmt) {
  return RunCancellable(stmt, [&stmt] { return stmt.paramExecution->Execute(*stmt.Executor(), &stmt.Listener()); });
}

}  // namespace

void DescribeParameters(StmtHandle& stmt) {
  // The old execution was built on the old ParameterManager, so it goes before the manager is
  // replaced.
  stmt.paramExecution.reset();
  stmt.parameters = std::make_unique<ParameterManager>();
  stmt.Executor()->PopulateParameters(stmt.parameters.get());
}

SQLRETURN RunWithParameters(StmtHandle& stmt) {
  const Descriptor& apd = stmt.Apd();
  const Descriptor& ipd = stmt.Ipd();
  const std::vector<BoundParameter> bindings = ReadBindings(apd, ipd, stmt.parameters->Count());
  const ParameterArrayShape shape = ReadArrayShape(apd, ipd);
  if (!stmt.paramExecution || !stmt.paramExecution->Fits(bindings, shape)) {
    // Emptied first, so that a constructor that throws leaves null and not an execution made for
    // other bindings.
    stmt.paramExecution.reset();
    stmt.paramExecution = std::make_unique<ParameterExecution>(
        *stmt.parameters, bindings, shape, *DSIDriverSingleton::GetUtilityFactory(), &stmt.Listener(), stmt.Diag());
  }
  try {
    const SQLRETURN started = stmt.paramExecution->Start();
    // The execution is kept here, since NextDataAtExecution and PutData go on working with it.
    if (started == SQL_NEED_DATA) return started;
    if (started == SQL_SUCCESS) return Run(stmt);
    stmt.paramExecution.reset();
    return started;
  } catch (...) {
    stmt.paramExecution.reset();
    throw;
  }
}

SQLRETURN NextDataAtExecution(StmtHandle& stmt, SQLPOINTER* token) {
  try {
    DataAtExecution& data = *stmt.paramExecution->Data();
    if (data.NextParameter()) {
      StoreValue<SQLPOINTER>(token, data.Token());
      // PutData moves this to CanPut once the first piece of the value is in.
      stmt.state = StmtState::MustPut;
      return SQL_NEED_DATA;
    }
    stmt.state = stmt.prepared ? StmtState::Prepared : StmtState::Allocated;
    const SQLRETURN rc = Run(stmt);
    // ExecuteStatement returned long ago with SQL_NEED_DATA, so entering the result and working
    // out the final code happen here instead.
    EnterCurrentResult(stmt);
    return ExecutedOutcome(stmt, rc);
  } catch (...) {
    CancelDataAtExecution(stmt);
    throw;
  }
}

void PutData(StmtHandle& stmt, SQLPOINTER data, SQLLEN length) {
  try {
    stmt.paramExecution->Data()->Put(data, length);
    stmt.state = StmtState::CanPut;
  } catch (...) {
    // a failed SQLPutData ends the execution, as driver managers expect
    CancelDataAtExecution(stmt);
    throw;
  }
}

void CancelDataAtExecution(StmtHandle& stmt) {
  stmt.paramExecution.reset();
  stmt.state = stmt.prepared ? StmtState::Prepared : StmtState::Allocated;
}

}  // namespace Kit
