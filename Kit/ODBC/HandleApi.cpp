// Handle allocation and release, and SQLCancel.

#include "ApiCall.h"
#include "DriverStartUp.h"
#include "ExecutionParameters.h"
#include "OdbcError.h"
#include "StatementStates.h"

using namespace Kit;

namespace {

SQLRETURN AllocEnv(SQLHANDLE* output) {
  try {
    auto env = std::make_unique<EnvHandle>(CreateEnvironment());
    HandleRegistry::Add(env.get());
    *output = env.release();
    return SQL_SUCCESS;
  } catch (...) {
    return SQL_ERROR;  // no handle exists yet to carry a record; the driver manager reports it
  }
}

SQLRETURN AllocConnection(SQLHANDLE input, SQLHANDLE* output) {
  return ApiCall<EnvHandle>(input, [&](EnvHandle& env) {
    auto conn = std::make_unique<ConnHandle>(env, std::unique_ptr<IConnection>(env.Environment().CreateConnection()));
    env.connections.insert(conn.get());
    HandleRegistry::Add(conn.get());
    *output = conn.release();
    return SQL_SUCCESS;
  });
}

SQLRETURN AllocStatement(SQLHANDLE input, SQLHANDLE* output) {
  return ApiCall<ConnHandle>(input, [&](ConnHandle& conn) {
    if (conn.state != ConnState::Connected) ThrowOdbcError(DIAG_CONN_NOT_OPEN, "Connection not open");
    auto stmt = std::make_unique<StmtHandle>(conn, std::unique_ptr<IStatement>(conn.Connection().CreateStatement()));
    conn.statements.insert(stmt.get());
    HandleRegistry::Add(stmt.get());
    *output = stmt.release();
    return SQL_SUCCESS;
  });
}

SQLRETURN AllocDescriptor(SQLHANDLE input, SQLHANDLE* output) {
  return ApiCall<ConnHandle>(input, [&](ConnHandle& conn) {
    if (conn.state != ConnState::Connected) ThrowOdbcError(DIAG_CONN_NOT_OPEN, "Connection not open");
    auto desc = std::make_unique<DescHandle>(conn);
    conn.descriptors.insert(desc.get());
    HandleRegistry::Add(desc.get());
    *output = desc.release();
    return SQL_SUCCESS;
  });
}

// A statement goes with its implicit descriptors.
void Retire(Handle& handle) { HandleRegistry::Remove(&handle); }
void Retire(StmtHandle& stmt) { stmt.Unregister(); }
void AwaitRelease(Handle& handle) { HandleRegistry::AwaitRelease(&handle); }
void AwaitRelease(StmtHandle& stmt) { stmt.AwaitRelease(); }

// Checks under the handle's lock that it may go, and unregisters it; the caller deletes it
// once no lock is held and no other call uses it.
template <typename H, typename Check>
SQLRETURN Unregister(SQLHANDLE handle, Check&& check) {
  const SQLRETURN rc = ApiCall<H>(handle, [&](H& h) {
    check(h);
    Retire(h);
    return SQL_SUCCESS;
  });
  if (rc == SQL_SUCCESS) AwaitRelease(*static_cast<H*>(handle));
  return rc;
}

SQLRETURN FreeEnv(SQLHANDLE handle) {
  const SQLRETURN rc = Unregister<EnvHandle>(handle, [](EnvHandle& env) {
    if (!env.connections.empty()) ThrowOdbcError(DIAG_FUNC_SEQUENCE_ERROR, "Function sequence error");
  });
  if (rc == SQL_SUCCESS) delete static_cast<EnvHandle*>(handle);
  return rc;
}

SQLRETURN FreeConnection(SQLHANDLE handle) {
  const SQLRETURN rc = Unregister<ConnHandle>(handle, [](ConnHandle& conn) {
    if (conn.state != ConnState::Allocated) ThrowOdbcError(DIAG_FUNC_SEQUENCE_ERROR, "Function sequence error");
  });
  if (rc != SQL_SUCCESS) return rc;
  auto* conn = static_cast<ConnHandle*>(handle);
  {
    std::lock_guard<std::mutex> lock(conn->Env().Mutex());
    conn->Env().connections.erase(conn);
  }
  delete conn;
  return SQL_SUCCESS;
}

// The statements that use the descriptor go back to their implicit ones first; each is locked
// so that none is fetching or executing through it as it goes.
SQLRETURN FreeDescriptor(SQLHANDLE handle) {
  ConnHandle* owner = nullptr;
  const SQLRETURN rc = Unregister<DescHandle>(handle, [&owner](DescHandle& desc) {
    if (!desc.IsExplicit())
      ThrowOdbcError(DIAG_INVALID_USE_OF_AUTO_DESC, "Invalid use of an automatically allocated descriptor handle");
    owner = &desc.Conn();
  });
  if (rc != SQL_SUCCESS) return rc;
  auto* desc = static_cast<DescHandle*>(handle);
  {
    std::lock_guard<std::mutex> lock(owner->Mutex());
    // A disconnect on another thread may have taken the descriptor and freed it meanwhile.
    if (owner->descriptors.erase(desc) == 0) return SQL_SUCCESS;
    for (StmtHandle* stmt : owner->statements) {
      std::lock_guard<std::mutex> statementLock(stmt->Mutex());
      stmt->DropDescriptor(*desc);
    }
  }
  delete desc;
  return SQL_SUCCESS;
}

}  // namespace

namespace Kit {

SQLRETURN FreeStatement(SQLHANDLE handle) {
  ConnHandle* owner = nullptr;
  const SQLRETURN rc = Unregister<StmtHandle>(handle, [&owner](StmtHandle& stmt) {
    if (stmt.state == StmtState::Executing) ThrowOdbcError(DIAG_FUNC_SEQUENCE_ERROR, "Function sequence error");
    owner = &stmt.Conn();
  });
  if (rc != SQL_SUCCESS) return rc;
  auto* stmt = static_cast<StmtHandle*>(handle);
  ConnHandle& conn = *owner;
  {
    std::lock_guard<std::mutex> lock(conn.Mutex());
    // A disconnect on another thread may have taken the statement and freed it meanwhile.
    if (conn.statements.erase(stmt) == 0) return SQL_SUCCESS;
  }
  // its executor closes its plan and ends an open stream on the session as it goes
  std::lock_guard<std::mutex> session(conn.SessionMutex());
  delete stmt;
  return SQL_SUCCESS;
}

}  // namespace Kit

KIT_ODBC_EXPORT SQLRETURN SQLAllocHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle, SQLHANDLE* OutputHandle) {
  if (OutputHandle == nullptr) return SQL_ERROR;
  *OutputHandle = SQL_NULL_HANDLE;
  switch (HandleType) {
    case SQL_HANDLE_ENV:
      return AllocEnv(OutputHandle);
    case SQL_HANDLE_DBC:
      return AllocConnection(InputHandle, OutputHandle);
    case SQL_HANDLE_STMT:
      return AllocStatement(InputHandle, OutputHandle);
    case SQL_HANDLE_DESC:
      return AllocDescriptor(InputHandle, OutputHandle);
    default:
      return SQL_ERROR;
  }
}

KIT_ODBC_EXPORT SQLRETURN SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle) {
  switch (HandleType) {
    case SQL_HANDLE_ENV:
      return FreeEnv(Handle);
    case SQL_HANDLE_DBC:
      return FreeConnection(Handle);
    case SQL_HANDLE_STMT:
      return FreeStatement(Handle);
    case SQL_HANDLE_DESC:
      return FreeDescriptor(Handle);
    default:
      return SQL_INVALID_HANDLE;
  }
}

KIT_ODBC_EXPORT SQLRETURN SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
  if (Option == SQL_DROP) return FreeStatement(StatementHandle);
  return ApiCall<StmtHandle>(StatementHandle, [&](StmtHandle& stmt) {
    if (AwaitsData(stmt)) ThrowOdbcError(DIAG_FUNC_SEQUENCE_ERROR, "Function sequence error");
    switch (Option) {
      case SQL_CLOSE:
        CloseCursor(stmt);
        return SQL_SUCCESS;
      case SQL_UNBIND:
        stmt.Ard().Clear();
        return SQL_SUCCESS;
      case SQL_RESET_PARAMS:
        stmt.Apd().Clear();
        stmt.Ipd().Clear();
        return SQL_SUCCESS;
      default:
        ThrowOdbcError(DIAG_INVALID_ATTR_OPT_ID, "Option type out of range");
    }
  });
}

// Does not wait for the statement's lock, nor for the session's: its purpose is to reach a
// statement that another thread is executing or fetching, whose server call it has cancelled.
// A statement still waiting for values due at execution is idle, so its lock is free and the
// call ends that execution.
KIT_ODBC_EXPORT SQLRETURN SQLCancel(SQLHSTMT StatementHandle) {
  const HandleUse use(StatementHandle, SQL_HANDLE_STMT);
  auto* stmt = static_cast<StmtHandle*>(use.Get());
  if (stmt == nullptr || stmt->IsRetired()) return SQL_INVALID_HANDLE;
  try {
    std::unique_lock<std::mutex> idle(stmt->Mutex(), std::try_to_lock);
    if (idle.owns_lock() && AwaitsData(*stmt)) {
      CancelDataAtExecution(*stmt);
      return SQL_SUCCESS;
    }
    stmt->Statement().OnCancel();
    stmt->Canceller().Cancel(CancelReason::Application);
    return SQL_SUCCESS;
  } catch (...) {
    return SQL_ERROR;
  }
}
