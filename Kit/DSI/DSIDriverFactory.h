#pragma once

#include <cstdint>

namespace Kit {

class IDriver;

// Defined by the driver: creates the process's driver object. Called once, at the first
// environment allocation; stores the driver instance's identifier in instanceId. The kit
// owns the result.
IDriver* DSIDriverFactory(uint64_t& instanceId);

} // namespace Kit
