#pragma once

#include "DSIResults.h"
#include "IQueryExecutor.h"
#include "MockParameterCheck.h"

#include <string>

namespace KitMock {

// Serves the canned queries of MockQueries.h: its results exist from preparation on, as a
// prepared statement's do, and each execution starts them again from their first row. A text
// with '?' marks goes to MockParameterCheck instead, whose result follows each execution.
class MockQueryExecutor : public Kit::IQueryExecutor {
public:
    // Throws 42000 for a text that is not one of the canned queries.
    explicit MockQueryExecutor(const std::string& query);

    void CancelExecute() override {}
    void ClearCancel() override {}
    void PopulateParameters(Kit::IParameterManager* manager) override { m_check.PopulateParameters(manager); }
    void PushParamData(std::uint64_t setNumber, Kit::IParameterSource* source) override
    {
        m_check.PushParamData(setNumber, source);
    }
    void FinalizePushedParamData() override {}
    void Execute(Kit::IWarningListener* listener, Kit::IParameterSetIter* inputParameterSets,
                 Kit::IParameterSetIter* outputParameterSets, Kit::IParameterSetStatusSet* statuses) override;
    Kit::IResults* GetResults() override { return &m_results; }
    std::uint16_t GetNumParams() override { return m_check.GetNumParams(); }

private:
    std::string m_query;
    MockParameterCheck m_check;
    Kit::DSIResults m_results;
};

} // namespace KitMock
