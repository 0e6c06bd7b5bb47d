#pragma once

#include <cstdint>
#include <string>

namespace Kestova {

// True when the text's last two characters are "BC", the server's mark of a year before Christ.
bool EndsWithBC(const std::string& text);

// Writes value in decimal, zero-padded to at least width digits, and returns the end of what
// it wrote; "%0*u" without the printf machinery, for the date and time texts of every row.
char* WritePadded(char* out, uint32_t value, int width);

// printf into a string, for error parameters.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Kestova
