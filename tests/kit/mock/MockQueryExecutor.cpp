/*
 * Picks one of two paths by whether the query text has parameters. Without them the constructor
 * loads the canned results once and Execute only rewinds them; with them Execute hands the sets to
 * the parameter check and swaps in the result it makes.
 */
#include "MockQueryExecutor.h"

#include "ErrorException.h"
#include "MockQueries.h"
#include "MockResultSet.h"

namespace KitMock {

MockQueryExecutor::MockQueryExecutor(const std::string& query) : m_query(query), m_check(query)
{
    if (m_check.GetNumParams() > 0) {
        m_results.AddResult(m_check.MakeResult());
        return;
    }
    for (auto& result : CannedResults(query))
        m_results.AddResult(std::move(result));
}

void MockQueryExecutor::Execute(Kit::IWarningListener* listener, Kit::IParameterSetIter* inputParameterSets,
                                Kit::IParameterSetIter*, Kit::IParameterSetStatusSet* statuses)
{
    if (m_check.GetNumParams() > 0) {
        m_check.Execute(listener, inputParameterSets, statuses);
        m_results = Kit::DSIResults();
        m_results.AddResult(m_check.MakeResult());
        return;
    }
    if (m_query == "FAIL")
        throw Kit::ErrorException(false, Kit::SQLState("42S02"), 7, Kit::WString("the mock has no such table"));
    m_results.Reset();
    while (Kit::IResult* result = m_results.GetCurrentResult()) {
        if (auto* rows = dynamic_cast<MockResultSet*>(result))
            rows->Rewind();
        m_results.Next();
    }
    // The walk above ends past the last result, so the list goes back to the first for whoever
    // reads it next.
    m_results.Reset();
}

} // namespace KitMock
