#pragma once

#include "KNextResultHolder.h"
#include "KPGResult.h"

#include <cstdint>

namespace Kit {
class ILogger;
class IStatement;
}

namespace Kestova {

struct KSettings;

// Forward-only row iterator over one server result that may arrive in parts. When the last part
// arrives it reads the results of the following statements of the same text and hands each to
// its result object, so they are ready once these rows are read.
class KBaseResultSet : public KNextResultHolder {
public:
    explicit KBaseResultSet(Kit::IStatement* statement);
    ~KBaseResultSet() override = default;

    KBaseResultSet(const KBaseResultSet&) = delete;
    KBaseResultSet& operator=(const KBaseResultSet&) = delete;

    // Makes the next row current, fetching the next part when the current one is read through;
    // false when no row is left. Errors of a further part pass out as ErrorException.
    bool DoMoveToNext();

protected:
    // Back to the state of a new result set: the server result released, no row, outside any
    // chain.
    void ClearRows() noexcept;

    Kit::IStatement* m_statement; // not owned
    Kit::ILogger* m_log;
    // The server result being read; empty until one is taken over.
    KPGResult m_result;
    // The connection's settings block, which is also its KPGConnection; not owned.
    KSettings* m_settings;
    // Rows in the current part; -1 until the first result is taken over.
    int64_t m_currentResultSetSize;
    // Rows of the parts of the current result already passed.
    int64_t m_previousChunkRows;
    // The current row within the current part; -1 before the first row.
    int32_t m_rowItr;

private:
    bool DebugOn() const;
    void ReadFollowingResults();
};

} // namespace Kestova
