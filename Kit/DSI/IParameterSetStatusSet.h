#pragma once
// Records the outcome of each parameter set (the parameter status array).

#include "DSIParameterTypes.h"

#include <cstdint>

namespace Kit {

class IParameterSetStatusSet {
public:
    virtual ~IParameterSetStatusSet() = default;

    // setNumber counts from 1.
    virtual void SetStatus(std::uint64_t setNumber, DSIParamSetStatus status) = 0;
};

}  // namespace Kit
