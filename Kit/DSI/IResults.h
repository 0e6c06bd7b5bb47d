#pragma once
// The results of one execution, in order, with a current one (SQLMoreResults
// moves on).

#include "IResult.h"

namespace Kit {

class IResults {
public:
    virtual ~IResults() = default;

    // Back to the first result.
    virtual void Reset() = 0;
    // Moves to the next result; false when there is none.
    virtual bool Next() = 0;
    // Null past the last result.
    virtual IResult* GetCurrentResult() = 0;
};

}  // namespace Kit
