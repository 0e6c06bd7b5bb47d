#pragma once
// The texts of diagnostic records: "[vendor][component] message", the vendor being the one
// the driver registered with its message source.

#include <string>

#include "ErrorException.h"

namespace Kit {

// The exception's text (its message looked up with its parameters, or its literal text),
// with the prefix of the component that raised it.
std::string MessageText(const ErrorException& error);

// A text of the kit's ODBC layer itself, with its prefix.
std::string KitMessageText(const std::string& text);

}  // namespace Kit
