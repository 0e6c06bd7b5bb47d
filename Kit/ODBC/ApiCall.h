#pragma once
// The frame of every entry point: find the handle, take its lock (and its connection's session
// lock), clear its old diagnostics,
// run the call, turn any exception into a record, and return SQL_SUCCESS_WITH_INFO when
// warnings were posted. Nothing escapes to the application.

#include <mutex>

#include "ErrorRecords.h"
#include "Handles.h"
#include "SessionLock.h"

namespace Kit {

SQLRETURN FinishCall(Diagnostics& diag, SQLRETURN rc);

template <typename H>
constexpr SQLSMALLINT HandleTypeOf();
template <>
constexpr SQLSMALLINT HandleTypeOf<EnvHandle>() { return SQL_HANDLE_ENV; }
template <>
constexpr SQLSMALLINT HandleTypeOf<ConnHandle>() { return SQL_HANDLE_DBC; }
template <>
constexpr SQLSMALLINT HandleTypeOf<StmtHandle>() { return SQL_HANDLE_STMT; }
template <>
constexpr SQLSMALLINT HandleTypeOf<DescHandle>() { return SQL_HANDLE_DESC; }

// Runs body(handle) under the frame; body returns the call's own SQLRETURN. A failure is also
// written to the handle's log, under the name of the function that called ApiCall.
template <typename H, typename Body>
SQLRETURN ApiCall(SQLHANDLE handle, Body&& body, const char* function = __builtin_FUNCTION()) {
  const HandleUse use(handle, HandleTypeOf<H>());
  auto* h = static_cast<H*>(use.Get());
  if (h == nullptr) return SQL_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(h->Mutex());
  if (h->IsRetired()) return SQL_INVALID_HANDLE;  // freed while this call waited for the lock
  SessionLock session(*h);
  h->Diag().Clear();
  SQLRETURN rc;
  try {
    rc = body(*h);
    session.ForgetTimeout();
  } catch (...) {
    LogCurrentException(h->Log(), function);
    session.ReportTimeout(h->Diag());
    PostCurrentException(h->Diag());
    rc = SQL_ERROR;
  }
  return FinishCall(h->Diag(), rc);
}

}  // namespace Kit
