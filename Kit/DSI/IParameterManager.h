#pragma once
// Receives the description of a prepared statement's parameters.

#include "IParameterSource.h"

#include <cstdint>

namespace Kit {

class IParameterManager {
public:
    virtual ~IParameterManager() = default;

    // The source that describes parameter number (from 1); owned by the manager.
    virtual IParameterSource* RegisterParameter(std::uint16_t number) = 0;
};

}  // namespace Kit
