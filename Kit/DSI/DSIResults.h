#pragma once
// The kit's result list; it owns its results.

#include "IResults.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Kit {

class DSIResults : public IResults {
public:
    void AddResult(std::unique_ptr<IResult> result);
    std::size_t GetCount() const { return m_results.size(); }

    void Reset() override { m_current = 0; }
    bool Next() override;
    IResult* GetCurrentResult() override;

protected:
    // For a list that keeps results aside to reuse them.
    std::vector<std::unique_ptr<IResult>>& Results() { return m_results; }

private:
    std::vector<std::unique_ptr<IResult>> m_results;
    std::size_t m_current = 0;
};

}  // namespace Kit
