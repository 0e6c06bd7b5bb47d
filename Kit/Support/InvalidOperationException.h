#pragma once

#include "ErrorException.h"

namespace Kit {

// A kit object was asked for something its state or type does not allow (for example an
// AttributeData read as the wrong type): a programming fault, reported as HY000.
class InvalidOperationException : public ErrorException {
public:
    explicit InvalidOperationException(const WString& what)
        : ErrorException(DIAG_GENERAL_ERROR, KIT_COMPONENT, "InvalidOperation", {what})
    {
    }
};

} // namespace Kit
