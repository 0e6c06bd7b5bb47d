#pragma once

#include <string>

namespace Kestova {

// True when the text's last two characters are "BC", the server's mark of a year before Christ.
bool EndsWithBC(const std::string& text);

// printf into a string, for error parameters.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Kestova
