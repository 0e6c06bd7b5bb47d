#pragma once

#include "WString.h"

#include <map>
#include <string>

namespace Kit {

// Reads one XML message file into key -> text. Throws ErrorException (HY000) when the file
// cannot be read or is not well-formed XML.
std::map<std::u16string, WString> ParseMessageFile(const std::string& path);

} // namespace Kit
