#pragma once

#include <memory>

#include "IEnvironment.h"

namespace Kit {

// Starts the driver on the first call (the driver singleton, then the wide-character unit of
// the driver manager that loaded us) and creates a new environment object.
std::unique_ptr<IEnvironment> CreateEnvironment();

}  // namespace Kit
