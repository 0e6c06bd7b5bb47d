/*
 * Walks the rows of a result that may arrive in parts, and passes the results of later statements
 * in the same text to the result objects chained behind it. DoMoveToNext steps through the part
 * held in m_result and fetches another when that runs out. When the final part has come,
 * ReadFollowingResults goes on reading from the connection and fills the chain at m_nextResult in
 * order. m_rowItr is an index within the current part, while m_previousChunkRows counts the rows
 * of the parts before it.
 */
#include "KBaseResultSet.h"

#include "IStatement.h"
#include "KConnection.h"
#include "KPQResultSet.h"
#include "KSimpleRowCountResult.h"
#include "NumberConverter.h"

namespace Kestova {

KBaseResultSet::KBaseResultSet(Kit::IStatement* statement)
    : m_statement(statement),
      m_log(statement->GetLog()),
      m_result(nullptr, nullptr),
      m_settings(&static_cast<KConnection*>(statement->GetParentConnection())->GetSettings()),
      m_currentResultSetSize(-1),
      m_previousChunkRows(0),
      m_rowItr(-1)
{
    m_log->LogFunctionEntrance("Kestova", "KBaseResultSet", "KBaseResultSet");
}

// Puts the counters back to their starting values and also drops the link to the next result and
// any failure noted for this one, so nothing of an earlier run is left.
void KBaseResultSet::ClearRows() noexcept
{
    m_result.Clear();
    m_currentResultSetSize = -1;
    m_previousChunkRows = 0;
    m_rowItr = -1;
    m_nextResult = nullptr;
    m_failure.reset();
    m_neverRan = false;
}

bool KBaseResultSet::DebugOn() const { return m_log->GetLogLevel() > Kit::LOG_INFO; }

bool KBaseResultSet::DoMoveToNext()
{
    if (DebugOn()) {
        m_log->LogFunctionEntrance("Kestova", "KBaseResultSet", "DoMoveToNext");
        m_log->LogDebug("Kestova", "KBaseResultSet", "DoMoveToNext",
                        "m_rowItr: %d, m_currentResultSetSize: %lld, resultStatus: %d", m_rowItr,
                        static_cast<long long>(m_currentResultSetSize), m_result.GetResultStatus());
    }
    // The index starts at -1, so the first call lands on row 0.
    ++m_rowItr;
    if (m_rowItr < m_currentResultSetSize) {
        return true;
    }
    // Only a partial result has more to fetch; with any other status the end of these rows is the
    // end of the set.
    if (m_result.GetResultStatus() != PGRES_PARTIAL_RESULT) {
        return false;
    }

    // The old part's rows are added before its size is reset, and the size is reset before the
    // fetch, so a fetch that throws leaves no rows counted as current. After parts of 100 and 100
    // rows the sum is 200.
    m_previousChunkRows += m_currentResultSetSize;
    m_currentResultSetSize = 0;
    try {
        m_result.FetchMore();
    } catch (...) {
        // The server runs nothing of the text after a failed statement.
        if (auto* next = dynamic_cast<KNextResultHolder*>(m_nextResult)) {
            next->m_neverRan = true;
        }
        throw;
    }
    const ExecStatusType status = m_result.GetResultStatus();
    if (DebugOn()) {
        m_log->LogDebug("Kestova", "KBaseResultSet", "DoMoveToNext", "<=BE status %d, %d tuples, %d columns read.",
                        status, m_result.GetNumberOfTuples(), m_result.GetNumberOfFields());
    }
    // The following results come after this one on the same connection, so they can be read only
    // once its final part is in.
    if (status == PGRES_FINAL_RESULT && m_nextResult != nullptr) {
        ReadFollowingResults();
    }
    // The new part is entered at its first row. If it is empty, the result below is false and the
    // walk over the rows ends.
    m_rowItr = 0;
    m_currentResultSetSize = m_result.GetNumberOfTuples();
    return m_currentResultSetSize > 0;
}

// Reads one result for each object in the chain, so the two are matched purely by their order. A
// result that its target has no use for is still read, which keeps the later ones in step.
void KBaseResultSet::ReadFollowingResults()
{
    KPGResult reader = m_settings->m_pgConnection.CreateResult();
    reader.SetStatement(m_statement);
    for (Kit::IResult* target = m_nextResult; target != nullptr;) {
        reader.NextResult();
        const ExecStatusType status = reader.GetResultStatus();
        if (m_log->GetLogLevel() > Kit::LOG_WARNING) {
            m_log->LogInfo("Kestova", "KBaseResultSet", "DoMoveToNext", "<=BE next result type %d, status %d",
                           target->GetResultType(), status);
        }
        auto* holder = dynamic_cast<KNextResultHolder*>(target);
        // The server runs nothing of the text after a failed statement: the walk ends, and the
        // failure waits in its statement's result for the move onto it to report.
        if (status == PGRES_NONFATAL_ERROR || status == PGRES_FATAL_ERROR) {
            if (holder != nullptr && status == PGRES_FATAL_ERROR) {
                holder->m_failure = reader.GetFailure();
            }
            return;
        }
        if (auto* resultSet = dynamic_cast<KPQResultSet*>(target)) {
            if (status == PGRES_TUPLES_OK || status == PGRES_PARTIAL_RESULT) {
                resultSet->Initialize(reader, true);
                if (status == PGRES_PARTIAL_RESULT) {
                    // That result set walks on when its own last part arrives.
                    return;
                }
            }
        } else if (auto* rowCount = dynamic_cast<KSimpleRowCountResult*>(target)) {
            // With another status or a null cell the target keeps the count it had. Otherwise the
            // count comes as text in the first cell, so "42" becomes 42.
            if (status == PGRES_TUPLES_OK && !reader.IsCellNull(0, 0)) {
                rowCount->SetRowCount(Kit::NumberConverter::ConvertStringToUInt64(
                    reader.GetCellValue(0, 0), static_cast<size_t>(reader.GetCellLength(0, 0)), true));
            }
        }
        // The link belongs to the holder; a target that is not one ends the chain.
        target = holder ? holder->m_nextResult : nullptr;
    }
}

} // namespace Kestova
