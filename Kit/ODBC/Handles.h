#pragma once
// The objects behind the ODBC handles. Each handle has its own lock and diagnostic area and
// owns the DSI object the driver created for it.

#include <memory>
#include <mutex>
#include <set>

#include "DiagnosticListener.h"
#include "Diagnostics.h"
#include "IConnection.h"
#include "IDataEngine.h"
#include "IEnvironment.h"
#include "IResult.h"
#include "IStatement.h"
#include "OdbcHeaders.h"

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

 private:
  SQLSMALLINT m_type;
  std::mutex m_mutex;
  Diagnostics m_diag;
  DiagnosticListener m_listener;
};

class ConnHandle;
class StmtHandle;

// A descriptor. The kit allocates each statement's four implicit descriptors (driver managers
// ask for their handles when a statement is allocated); their records belong to the data side.
class DescHandle : public Handle {
 public:
  explicit DescHandle(StmtHandle& owner) : Handle(SQL_HANDLE_DESC), m_owner(owner) {}

  StmtHandle& Owner() { return m_owner; }

 private:
  StmtHandle& m_owner;
};

class EnvHandle : public Handle {
 public:
  explicit EnvHandle(std::unique_ptr<IEnvironment> environment);

  IEnvironment& Environment() { return *m_environment; }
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

  ConnState state = ConnState::Allocated;
  // Guarded by the connection's lock.
  std::set<StmtHandle*> statements;
  bool InTransaction() const { return m_inTransaction; }

 private:
  void NotifyBeginTransaction() override { m_inTransaction = true; }
  void NotifyCommit(bool) override { m_inTransaction = false; }
  void NotifyRollback(bool) override { m_inTransaction = false; }

  EnvHandle& m_env;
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

  ConnHandle& Conn() { return m_conn; }
  IStatement& Statement() { return *m_statement; }
  // Created on first need: prepare, execution and catalog functions.
  IDataEngine& DataEngine();
  // The implicit descriptor that SQL_ATTR_APP_ROW_DESC, SQL_ATTR_APP_PARAM_DESC,
  // SQL_ATTR_IMP_ROW_DESC or SQL_ATTR_IMP_PARAM_DESC names.
  DescHandle& ImplicitDescriptor(SQLINTEGER attribute);

  StmtState state = StmtState::Allocated;
  // Whether the statement holds a prepared statement to return to when its cursor closes.
  bool prepared = false;
  // The result a catalog function opened; the cursor reads it until it closes.
  std::unique_ptr<IResult> catalogResult;

 private:
  ConnHandle& m_conn;
  std::unique_ptr<IStatement> m_statement;
  std::unique_ptr<IDataEngine> m_dataEngine;
  DescHandle m_appRowDesc{*this};
  DescHandle m_appParamDesc{*this};
  DescHandle m_impRowDesc{*this};
  DescHandle m_impParamDesc{*this};
};

// Live handles, so that a stale or foreign pointer is answered with SQL_INVALID_HANDLE
// instead of being followed.
class HandleRegistry {
 public:
  static void Add(Handle* handle);
  static void Remove(Handle* handle);
  static Handle* Find(SQLHANDLE handle, SQLSMALLINT type);
};

}  // namespace Kit
