/*
 * Locks the connection's session mutex for calls on connections and statements, and turns an
 * expired server wait into a diagnostic; the other handles leave m_conn null and do nothing.
 */
#include "SessionLock.h"

#include "ErrorRecords.h"
#include "MessageText.h"

namespace Kit {

SessionLock::SessionLock(ConnHandle& conn) : m_conn(&conn), m_lock(conn.SessionMutex()) {}

SessionLock::SessionLock(StmtHandle& stmt) : SessionLock(stmt.Conn()) {}

void SessionLock::ReportTimeout(Diagnostics& diag) {
  if (m_conn != nullptr) ReportWaitTimeout(*m_conn, diag);
}

void SessionLock::ForgetTimeout() {
  // Called only to clear the mark, which would otherwise be reported by a later failed call.
  if (m_conn != nullptr) m_conn->Connection().TakeTimeoutExpired();
}

bool ReportWaitTimeout(ConnHandle& conn, Diagnostics& diag) {
  if (!conn.Connection().TakeTimeoutExpired()) return false;
  if (conn.state == ConnState::Connected) {
    diag.Add(MakeRecord("HYT01", 0, KitMessageText("Connection timeout expired"), -1, -1));
  } else {
    diag.Add(MakeRecord("HYT00", 0, KitMessageText("Timeout expired"), -1, -1));
  }
  return true;
}

}  // namespace Kit
