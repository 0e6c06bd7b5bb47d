#pragma once

#include "DSIResults.h"

namespace Kestova {

// The results of one execution. A statement of a text whose failure came only while an earlier
// result was being read reports it when the application moves onto its result.
class KResults : public Kit::DSIResults {
public:
    // Throws the failure of the statement whose result it moves onto.
    bool Next() override;
};

} // namespace Kestova
