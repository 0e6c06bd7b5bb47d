#pragma once

#include "DSIPropertyMap.h"

namespace Kit {

// Fills map with the kit's default connection attributes and SQLGetInfo answers.
void SetConnectionPropertyDefaults(DSIPropertyMap& map);

} // namespace Kit
