#pragma once
// The objects behind the ODBC handles. Each handle has its own lock and diagnostic area and
// owns the DSI object the driver created for it.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include "CancelPoint.h"
#include "Cursor.h"
#include "CursorNames.h"
#include "Descriptor.h"
#include "DiagnosticListener.h"
#include "Diagnostics.h"
#include "HandleUses.h"
#include "IConnection.h"
#include "IDataEngine.h"
#include "IEnvironment.h"
#include "IQueryExecutor.h"
#include "IResult.h"
#include "IStatement.h"
#include "OdbcHeaders.h"
#include "ParameterExecution.h"
#include "ParameterManager.h"

namespace Kit {

class Handle {
 public:
  explicit Handle(SQLSMALLINT type);
  virtual ~Handle();
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  SQLSMALLINT Type() const { return m_type; }
  std::mutex& Mutex() { return m_mutex; }
  Diagnostics& Diag() { return m_diag; }
  DiagnosticListener& Listener() { return m_listener; }
  // Where the handle's failures are logged: the driver's log for an environment, the
  // connection's log for everything else.
  virtual ILogger* Log() = 0;
  // Freed by another thread: a call that found the handle before, and waited for its lock, must
  // not use it.
  bool IsRetired() const { return m_retired; }

 private:
  friend class HandleRegistry;

  SQLSMALLINT m_type;
  std::mutex m_mutex;
  Diagnostics m_diag;
  DiagnosticListener m_listener;
  std::atomic<bool> m_retired{false};
};

class ConnHandle;
class StmtHandle;

// A descriptor: one of a statement's four implicit descriptors (driver managers ask for their
// handles when a statement is allocated), or one the application allocated on a connection,
// which statements of that connection can use as their ARD or APD.
class DescHandle : public Handle {
 public:
  DescHandle(StmtHandle& owner, DescKind kind);
  // ARD and APD have the same fields, so an explicit descriptor is built as an application row
  // descriptor and serves as either.
  explicit DescHandle(ConnHandle& conn);

  ConnHandle& Conn() { return m_conn; }
  // The statement whose implicit descriptor this is; null for an explicit one.
  StmtHandle* Owner() { return m_owner; }
  bool IsExplicit() const { return m_owner == nullptr; }
  Descriptor& Desc() { return m_descriptor; }
  ILogger* Log() override;

 private:
  ConnHandle& m_conn;
  StmtHandle* m_owner;
  Descriptor m_descriptor;
};

class EnvHandle : public Handle {
 public:
  explicit EnvHandle(std::unique_ptr<IEnvironment> environment);

  IEnvironment& Environment() { return *m_environment; }
  ILogger* Log() override { return m_environment->GetLog(); }
  // Guarded by the environment's lock.
  std::set<ConnHandle*> connections;

 private:
  std::unique_ptr<IEnvironment> m_environment;
};

// Connection states of the ODBC state tables that the kit tells apart.
enum class ConnState { Allocated, Connected };

class ConnHandle : public Handle, private ITransactionStateListener {
 public:
  ConnHandle(EnvHandle& env, std::unique_ptr<IConnection> connection);

  EnvHandle& Env() { return m_env; }
  IConnection& Connection() { return *m_connection; }
  ILogger* Log() override { return m_connection->GetLog(); }

  // Taken, after a handle's own lock, by every call that may reach the server session, so that
  // statements of the connection used from several threads take turns on it.
  std::mutex& SessionMutex() { return m_sessionMutex; }

  ConnState state = ConnState::Allocated;
  // Guarded by the connection's lock.
  std::set<StmtHandle*> statements;
  std::set<DescHandle*> descriptors;  // the explicit ones
  CursorNames cursorNames;
  bool InTransaction() const { return m_inTransaction; }

 private:
  void NotifyBeginTransaction() override { m_inTransaction = true; }
  void NotifyCommit(bool) override { m_inTransaction = false; }
  void NotifyRollback(bool) override { m_inTransaction = false; }

  EnvHandle& m_env;
  std::mutex m_sessionMutex;
  std::unique_ptr<IConnection> m_connection;
  bool m_inTransaction = false;
};

// Statement states of the ODBC state tables (S1 to S12).
enum class StmtState {
  Allocated,           // S1
  Prepared,            // S2: prepared, no result set
  PreparedWithResult,  // S3
  Executed,            // S4: executed, no result set
  CursorOpen,          // S5
  CursorPositioned,    // S6
  ExtendedFetch,       // S7
  NeedData,            // S8
  MustPut,             // S9
  CanPut,              // S10
  Executing            // S11
};

class StmtHandle : public Handle {
 public:
  StmtHandle(ConnHandle& conn, std::unique_ptr<IStatement> statement);
  ~StmtHandle() override;

  // Takes the statement and its implicit descriptors out of reach (HandleRegistry::Remove), and
  // waits until no call uses any of them, before the statement is deleted.
  void Unregister();
  void AwaitRelease();

  ConnHandle& Conn() { return m_conn; }
  IStatement& Statement() { return *m_statement; }
  ILogger* Log() override { return m_statement->GetLog(); }
  // Created on first need: prepare, execution and catalog functions.
  IDataEngine& DataEngine();
  // The implicit descriptor that SQL_ATTR_APP_ROW_DESC, SQL_ATTR_APP_PARAM_DESC,
  // SQL_ATTR_IMP_ROW_DESC or SQL_ATTR_IMP_PARAM_DESC names.
  DescHandle& ImplicitDescriptor(SQLINTEGER attribute);
  // The descriptor in use for that attribute: an explicit ARD or APD, or the implicit one.
  DescHandle& DescriptorInUse(SQLINTEGER attribute);
  // Makes an explicit descriptor the ARD or APD; null goes back to the implicit one.
  void UseAppDescriptor(SQLINTEGER attribute, DescHandle* desc);
  // An explicit descriptor goes: where the statement uses it, it goes back to its implicit one.
  void DropDescriptor(const DescHandle& desc);
  Descriptor& Ard() { return m_ard->Desc(); }
  Descriptor& Apd() { return m_apd->Desc(); }
  Descriptor& Ird() { return m_impRowDesc.Desc(); }
  Descriptor& Ipd() { return m_impParamDesc.Desc(); }
  // The executor of the prepared or executed text (null before the first), and the cursor
  // over its current result set.
  std::unique_ptr<IQueryExecutor>& Executor() { return m_executor; }
  // A catalog function's result, which the kit owns (the statement has no executor then).
  std::unique_ptr<IResult>& CatalogResult() { return m_catalogResult; }
  Kit::Cursor& Cursor() { return m_cursor; }
  // Reached by SQLCancel without the statement's lock.
  CancelPoint& Canceller() { return m_canceller; }

  StmtState state = StmtState::Allocated;
  // Whether the statement holds a prepared statement to return to when its cursor closes.
  bool prepared = false;
  // The prepared text's parameters, and the execution that binds them (kept for the next one
  // with the same bindings); both go after the executor (declared below), which may still reach
  // them as it goes.
  std::unique_ptr<ParameterManager> parameters;
  std::unique_ptr<ParameterExecution> paramExecution;

 private:
  std::array<DescHandle*, 4> ImplicitDescriptors() {
    return {&m_appRowDesc, &m_appParamDesc, &m_impRowDesc, &m_impParamDesc};
  }

  ConnHandle& m_conn;
  std::unique_ptr<IStatement> m_statement;
  std::unique_ptr<IDataEngine> m_dataEngine;
  // declared after the statement and its engine so that they go first: the driver's executor
  // and results reach their statement when they go
  std::unique_ptr<IQueryExecutor> m_executor;
  std::unique_ptr<IResult> m_catalogResult;
  Kit::Cursor m_cursor;
  CancelPoint m_canceller;
  DescHandle m_appRowDesc{*this, DescKind::AppRow};
  DescHandle m_appParamDesc{*this, DescKind::AppParam};
  DescHandle m_impRowDesc{*this, DescKind::ImpRow};
  DescHandle m_impParamDesc{*this, DescKind::ImpParam};
  DescHandle* m_ard = &m_appRowDesc;
  DescHandle* m_apd = &m_appParamDesc;
};

// Live handles, so that a stale or foreign pointer is answered with SQL_INVALID_HANDLE
// instead of being followed.
//
// Freeing a handle: under its lock, Remove it, which also marks it retired; let go of the lock;
// AwaitRelease; delete it. A call finds a handle with a HandleUse, which keeps it from being
// deleted until the call is over, and after taking its lock checks that it was not retired
// meanwhile. Finding a handle takes no lock (HandleTable, HandleUses).
class HandleRegistry {
 public:
  static void Add(Handle* handle);
  static void Remove(Handle* handle);
  // Waits until every call that found the handle has let go of it.
  static void AwaitRelease(Handle* handle);
  // Null for an unknown handle or one of another type. The handle is not kept for the caller.
  static Handle* Find(SQLHANDLE handle, SQLSMALLINT type);

 private:
  friend class HandleUse;
  // The marks go to `marks`, for HandleUses::Unmark.
  static Handle* Use(SQLHANDLE handle, SQLSMALLINT type, HandleUses::ThreadMarks*& marks);
};

// A handle found for one call and kept from being deleted until the call is over.
class HandleUse {
 public:
  HandleUse(SQLHANDLE handle, SQLSMALLINT type) : m_handle(HandleRegistry::Use(handle, type, m_marks)) {}
  ~HandleUse() {
    if (m_handle != nullptr) HandleUses::Unmark(m_marks);
  }
  HandleUse(const HandleUse&) = delete;
  HandleUse& operator=(const HandleUse&) = delete;

  // Null for an unknown handle or one of another type.
  Handle* Get() const { return m_handle; }

 private:
  HandleUses::ThreadMarks* m_marks = nullptr;  // declared first: finding m_handle sets it
  Handle* m_handle;
};

}  // namespace Kit
