#include "KResults.h"

#include "KNextResultHolder.h"

namespace Kestova {

bool KResults::Next()
{
    if (!Kit::DSIResults::Next()) {
        return false;
    }
    const auto* holder = dynamic_cast<const KNextResultHolder*>(GetCurrentResult());
    if (holder != nullptr && holder->m_failure) {
        throw *holder->m_failure;
    }
    return true;
}

} // namespace Kestova
