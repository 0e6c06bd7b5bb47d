#pragma once

#include <string>

namespace Kit {

// The folder of the shared library (or program) that holds the kit, without a trailing
// slash; "" when the system cannot tell. Message and settings files are looked up there.
std::string GetLibraryFolder();

} // namespace Kit
