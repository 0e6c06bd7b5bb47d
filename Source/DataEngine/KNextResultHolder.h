#pragma once

#include "ErrorException.h"

#include <optional>

namespace Kit {
class IResult;
}

namespace Kestova {

// A link in the chain of the results of one text that the server ran as several statements, so a
// result set that reaches the end of its rows can hand the later results over.
class KNextResultHolder {
public:
    KNextResultHolder() : m_nextResult(nullptr) {}
    virtual ~KNextResultHolder() = default;

    // The result of the next statement of the same text; null at the end of the chain and for a
    // result outside any chain. Not owned: the executor's result list owns every result.
    Kit::IResult* m_nextResult;
    // The server's failure of this result's statement, found while an earlier result of the text
    // read on; moving onto this result reports it (KResults).
    std::optional<Kit::ErrorException> m_failure;
    // An earlier statement of the text failed while its rows were read, so the server ran neither
    // this result's statement nor any after it: the results end before this one (KResults).
    bool m_neverRan = false;
};

} // namespace Kestova
