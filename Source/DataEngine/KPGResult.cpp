/*
 * Steps through the results a connection delivers: reads cells, swaps a partial result for its
 * next part, moves on to the next statement's result, and turns a failed result into the exception
 * an application sees. Cells are looked up in the part held now, so a caller reads its rows before
 * FetchMore replaces them and calls NextResult once the current result is done. The raw result
 * stays owned by the holder, and both steps pass the old pointer to the client library before
 * taking what comes back.
 */
#include "KPGResult.h"

#include "DSIConnPropertyKey.h"
#include "ErrorException.h"
#include "IStatement.h"
#include "KConnection.h"
#include "KConstants.h"
#include "KText.h"

namespace Kestova {

namespace {

// Ignored by the client library in the buffer-limited mode every connection runs in.
constexpr uint64_t ROW_LIMIT = 300;

Kit::ErrorException FailureOf(pg_conn* connection, const pg_result* result)
{
    // A result without a primary message falls back to the connection's own error text.
    const Kit::WString text = ToWideText(ServerErrorText(result, PQerrorMessage(connection)).c_str());
    const char* sqlState = PQresultErrorField(result, 'C');
    if (sqlState) {
        return Kit::ErrorException(false, Kit::SQLState(sqlState), ReadNativeErrorCode(result), text);
    }
    // The server closing the connection mid-result is a communication link failure.
    const Kit::DiagState state =
        PQstatus(connection) == CONN_PHASE_BAD ? Kit::DIAG_COMM_LINK_FAILURE : Kit::DIAG_GENERAL_ERROR;
    return Kit::ErrorException(state, K_COMPONENT_ID, K_EXECUTION_ERROR_MSGID(), {text});
}

} // namespace

KPGResult::KPGResult(pg_conn* connection, pg_result* result)
    : KPGDescribeResult(connection, result), m_statement(nullptr)
{
}

KPGResult::KPGResult(KPGResult&& source) : KPGDescribeResult(std::move(source)), m_statement(nullptr) {}

KPGResult& KPGResult::operator=(const KPGResult& source)
{
    // Only the result moves over. m_statement keeps its value, so a new owner must call
    // SetStatement before NextResult, which dereferences it.
    KPGDescribeResult::operator=(source);
    return *this;
}

int KPGResult::GetNumberOfTuples() const { return PQntuples(m_pgResult); }
const char* KPGResult::GetCellValue(int row, int column) const { return PQgetvalue(m_pgResult, row, column); }
int KPGResult::GetCellLength(int row, int column) const { return PQgetlength(m_pgResult, row, column); }
bool KPGResult::IsCellNull(int row, int column) const { return PQgetisnull(m_pgResult, row, column) != 0; }
const char* KPGResult::GetCell(int row, int column, int& length) const
{
    return PQgetcell(m_pgResult, row, column, &length);
}

void KPGResult::FetchMore()
{
    PQclearTuples(m_pgResult);
    // Null means the part was not taken back (the connection refused it): it stays ours to free,
    // and the failure reads as an error without server fields.
    pg_result* next = PQexecLargeFirst(m_pgConn, nullptr, m_pgResult, ROW_LIMIT);
    if (next != nullptr) {
        m_pgResult = next;
    }

    // The status is read from next, not m_pgResult, so that a null answer counts as a failure
    // although the old part is still held. An error result is already owned here and is freed with
    // the holder.
    const ExecStatusType status = PQresultStatus(next);
    if (status == PGRES_PARTIAL_RESULT || status == PGRES_FINAL_RESULT) {
        return;
    }
    if (status == PGRES_NONFATAL_ERROR || status == PGRES_FATAL_ERROR) {
        throw FailureOf(m_pgConn, next);
    }
    throw Kit::ErrorException(Kit::DIAG_GENERAL_ERROR, K_COMPONENT_ID, K_MOVE_ERROR_MSGID(),
                              {Kit::WString("ERROR: subsequent LRS fetch returns invalid status")});
}

Kit::ErrorException KPGResult::GetFailure() const { return FailureOf(m_pgConn, m_pgResult); }

void KPGResult::NextResult()
{
    pg_result* previous = m_pgResult;
    m_pgResult = PQgetNextResult(m_pgConn, previous);
    // Freed only when another result, or none, came back; freeing the same pointer would leave
    // m_pgResult dangling.
    if (previous != nullptr && previous != m_pgResult) {
        PQclear(previous);
    }

    auto* connection = static_cast<KConnection*>(m_statement->GetParentConnection());
    if (connection->GetProperty(Kit::DSI_CONN_AUTOCOMMIT)->GetUInt32Value() != 0) {
        return;
    }
    const TransactionStatus status = PQtransactionStatus(m_pgConn);
    m_statement->GetLog()->LogTrace("Kestova", "KQueryExecutor", "Execute", "txn status: %d", static_cast<int>(status));
    // Idle with autocommit off means that no transaction is open any more, for example because the
    // text itself ran a COMMIT.
    if (status != TRANS_STATUS_IDLE) {
        return;
    }
    if (Kit::ITransactionStateListener* listener = connection->GetTransactionStateListener()) {
        listener->NotifyCommit(connection->IsInEndTransaction());
    }
}

} // namespace Kestova
