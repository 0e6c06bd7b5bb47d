#pragma once

#include "DSIResults.h"
#include "KPQResultSet.h"

#include <memory>

namespace Kestova {

// The results of one execution. A statement of a text whose failure came only while an earlier
// result was being read reports it when the application moves onto its result; the results of
// statements the server never ran, after a failure in an earlier result's rows, are none.
class KResults : public Kit::DSIResults {
public:
    // Throws the failure of the statement whose result it moves onto; false at a statement that
    // never ran.
    bool Next() override;

    // Empties the list for other results. Its storage stays, and its first result, when a result
    // set, is kept aside, emptied, for the next AddResultSet.
    void Clear() noexcept;
    // Appends a result set of statement, the statement of every result of the list: the one kept
    // aside, or a new one.
    KPQResultSet& AddResultSet(Kit::IStatement* statement);

private:
    // The result set AddResultSet put first in the list; null when the first is none.
    KPQResultSet* m_firstResultSet = nullptr;
    std::unique_ptr<KPQResultSet> m_spareResultSet;
};

} // namespace Kestova
