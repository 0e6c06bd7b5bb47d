/*
 * Walks the results of an execution, raising failures that came late, and recycles one result set
 * between executions through Clear and AddResultSet.
 */
#include "KResults.h"

#include "KConstants.h"
#include "KNextResultHolder.h"

namespace Kestova {

bool KResults::Next()
{
    if (!Kit::DSIResults::Next()) {
        return false;
    }
    const auto* holder = dynamic_cast<const KNextResultHolder*>(GetCurrentResult());
    if (holder == nullptr) {
        return true;
    }
    if (holder->m_neverRan) {
        // Exhausts the list, so that the results behind this one are not offered either.
        while (Kit::DSIResults::Next()) {
        }
        return false;
    }
    if (holder->m_failure) {
        throw *holder->m_failure;
    }
    return true;
}

void KResults::Clear() noexcept
{
    std::vector<std::unique_ptr<Kit::IResult>>& results = Results();
    if (KEEPS_SPARE_OBJECTS && m_firstResultSet != nullptr && m_spareResultSet == nullptr) {
        // Released before the list is cleared, which would delete it. The cast holds because
        // m_firstResultSet is set only when AddResultSet filled the front.
        m_spareResultSet.reset(static_cast<KPQResultSet*>(results.front().release()));
        m_spareResultSet->Clear();
    }
    m_firstResultSet = nullptr;
    results.clear();
    Reset();
}

KPQResultSet& KResults::AddResultSet(Kit::IStatement* statement)
{
    std::unique_ptr<KPQResultSet> resultSet =
        m_spareResultSet != nullptr ? std::move(m_spareResultSet) : std::make_unique<KPQResultSet>(statement);
    KPQResultSet& added = *resultSet;
    // Read before AddResult, which changes the count.
    const bool first = GetCount() == 0;
    AddResult(std::move(resultSet));
    if (first) {
        m_firstResultSet = &added;
    }
    return added;
}

} // namespace Kestova
