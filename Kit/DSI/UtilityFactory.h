#pragma once

namespace Kit {

// The driver's factory of value and converter factories; the kit keeps the one the driver
// creates at start-up for the whole process.
class UtilityFactory {
public:
    virtual ~UtilityFactory() = default;
};

} // namespace Kit
