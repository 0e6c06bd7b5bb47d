#pragma once
// An executor that only takes parameters, through the mock driver's parameter check: what
// the kit's parameter classes delivered can be read back from it.

#include "DSIResults.h"
#include "IQueryExecutor.h"
#include "MockParameterCheck.h"

class RecordingExecutor : public Kit::IQueryExecutor {
public:
    explicit RecordingExecutor(const std::string& query) : check(query) {}

    void CancelExecute() override {}
    void ClearCancel() override {}
    void PopulateParameters(Kit::IParameterManager* manager) override { check.PopulateParameters(manager); }
    void PushParamData(std::uint64_t set, Kit::IParameterSource* source) override
    {
        ++pushes;
        check.PushParamData(set, source);
    }
    void FinalizePushedParamData() override { finalized = true; }
    void Execute(Kit::IWarningListener* listener, Kit::IParameterSetIter* inputs, Kit::IParameterSetIter*,
                 Kit::IParameterSetStatusSet* statuses) override
    {
        ++executions;
        check.Execute(listener, inputs, statuses);
    }
    Kit::IResults* GetResults() override { return &results; }
    std::uint16_t GetNumParams() override { return check.GetNumParams(); }

    KitMock::MockParameterCheck check;
    Kit::DSIResults results;
    int pushes = 0;
    int executions = 0;
    bool finalized = false;
};
