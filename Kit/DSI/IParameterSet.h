#pragma once
// The parameters of one execution: every parameter's source, reading the set the
// iterator stands on.

#include "IParameterSource.h"

#include <vector>

namespace Kit {

class IParameterSet {
public:
    virtual ~IParameterSet() = default;

    // Fills sources with one source per parameter, in parameter order. The
    // sources follow the iterator: take them once, read them after each Next.
    virtual void GetParamSources(std::vector<IParameterSource*>& sources) = 0;
};

}  // namespace Kit
