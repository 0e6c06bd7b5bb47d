#pragma once
// The connection's session lock for one API call, taken after the handle's own lock by calls on
// connections and statements (environments and descriptors do not reach a session). SQLCancel
// does not take it.

#include <mutex>

#include "Handles.h"

namespace Kit {

class SessionLock {
 public:
  explicit SessionLock(EnvHandle&) {}
  explicit SessionLock(DescHandle&) {}
  explicit SessionLock(ConnHandle& conn);
  explicit SessionLock(StmtHandle& stmt);

  // After a failed call: when a wait for the server ran out during it, says so first, HYT00
  // while logging in and HYT01 afterwards.
  void ReportTimeout(Diagnostics& diag);
  // After any other outcome: forgets a wait that ran out.
  void ForgetTimeout();

 private:
  ConnHandle* m_conn = nullptr;
  std::unique_lock<std::mutex> m_lock;
};

// After a failed call on conn: when a wait for the server ran out during it, says so (HYT00 while
// logging in, HYT01 afterwards) and returns true.
bool ReportWaitTimeout(ConnHandle& conn, Diagnostics& diag);

}  // namespace Kit
