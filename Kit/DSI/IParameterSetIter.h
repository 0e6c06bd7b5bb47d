#pragma once
// Walks the parameter sets of one execution (rows of a parameter array).

#include "IParameterSet.h"

#include <cstdint>

namespace Kit {

class IParameterSetIter {
public:
    virtual ~IParameterSetIter() = default;

    // Moves to the next set (the first call to the first); false when none is left.
    virtual bool Next() = 0;
    virtual IParameterSet* GetParameterSet() = 0;
    // Number of the current set, from 1.
    virtual std::uint64_t GetParameterSetIndex() = 0;
    virtual std::uint64_t GetParameterSetCount() = 0;
};

}  // namespace Kit
