/*
 * Walks an owned list of results by index; the first is current before any call to Next.
 */
#include "DSIResults.h"

namespace Kit {

void DSIResults::AddResult(std::unique_ptr<IResult> result)
{
    m_results.push_back(std::move(result));
}

bool DSIResults::Next()
{
    // Stops at the size: with 2 results, Next returns true, then false from there on.
    if (m_current < m_results.size()) {
        ++m_current;
    }
    return m_current < m_results.size();
}

IResult* DSIResults::GetCurrentResult()
{
    return m_current < m_results.size() ? m_results[m_current].get() : nullptr;
}

}  // namespace Kit
