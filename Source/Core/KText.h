#pragma once

#include "WString.h"

namespace Kestova {

// Outside text (server and client-library messages, cell text) as a wide string for a diagnostic:
// a null pointer gives "", bytes that are not UTF-8 show as replacement characters rather than
// failing the diagnostic that reports them.
Kit::WString ToWideText(const char* text);

} // namespace Kestova
