#pragma once
// Runs one prepared statement text. The kit drives it in this order:
//   1. IDataEngine::Prepare returns it;
//   2. PopulateParameters once, so the kit learns GetNumParams parameters' types;
//   3. for data at execution, PushParamData for each piece the application puts
//      (SQLPutData), then FinalizePushedParamData once all pieces are in;
//   4. Execute with the parameter sets, then GetResults;
//   steps 3 and 4 repeat for each execution. CancelExecute may come from another
//   thread while Execute runs; ClearCancel comes before the next call.

#include "IParameterManager.h"
#include "IParameterSetIter.h"
#include "IParameterSetStatusSet.h"
#include "IResults.h"
#include "IWarningListener.h"

#include <cstdint>

namespace Kit {

class IQueryExecutor {
public:
    virtual ~IQueryExecutor() = default;

    virtual void CancelExecute() = 0;
    virtual void ClearCancel() = 0;

    virtual void PopulateParameters(IParameterManager* manager) = 0;
    // One piece of the value of source's parameter in parameter set
    // parameterSetNumber (from 1, counting the sets of the coming execution).
    virtual void PushParamData(std::uint64_t parameterSetNumber, IParameterSource* source) = 0;
    virtual void FinalizePushedParamData() = 0;

    // Runs the statement once per input parameter set (once when it has no
    // parameters); records each set's outcome in statuses and warnings with the
    // listener; throws ErrorException when the execution fails.
    virtual void Execute(IWarningListener* listener, IParameterSetIter* inputParameterSets,
                         IParameterSetIter* outputParameterSets, IParameterSetStatusSet* statuses) = 0;
    // The results of the last Execute, first one current; owned by the executor.
    virtual IResults* GetResults() = 0;
    virtual std::uint16_t GetNumParams() = 0;
};

}  // namespace Kit
