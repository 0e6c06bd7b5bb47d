#include "Handles.h"

#include <unordered_set>

namespace Kit {
namespace {

std::mutex g_registryMutex;

std::unordered_set<Handle*>& Registry() {
  static std::unordered_set<Handle*> handles;
  return handles;
}

}  // namespace

Handle::Handle(SQLSMALLINT type) : m_type(type), m_listener(m_diag) {}

Handle::~Handle() = default;

EnvHandle::EnvHandle(std::unique_ptr<IEnvironment> environment)
    : Handle(SQL_HANDLE_ENV), m_environment(std::move(environment)) {
  m_environment->RegisterWarningListener(&Listener());
}

ConnHandle::ConnHandle(EnvHandle& env, std::unique_ptr<IConnection> connection)
    : Handle(SQL_HANDLE_DBC), m_env(env), m_connection(std::move(connection)) {
  m_connection->RegisterWarningListener(&Listener());
  m_connection->RegisterTransactionStateListener(this);
}

StmtHandle::StmtHandle(ConnHandle& conn, std::unique_ptr<IStatement> statement)
    : Handle(SQL_HANDLE_STMT), m_conn(conn), m_statement(std::move(statement)) {
  m_statement->RegisterWarningListener(&Listener());
  for (DescHandle* desc : {&m_appRowDesc, &m_appParamDesc, &m_impRowDesc, &m_impParamDesc}) HandleRegistry::Add(desc);
}

StmtHandle::~StmtHandle() {
  catalogResult.reset();  // before the statement and data engine it reads through
  for (DescHandle* desc : {&m_appRowDesc, &m_appParamDesc, &m_impRowDesc, &m_impParamDesc})
    HandleRegistry::Remove(desc);
}

DescHandle& StmtHandle::ImplicitDescriptor(SQLINTEGER attribute) {
  switch (attribute) {
    case SQL_ATTR_APP_ROW_DESC:
      return m_appRowDesc;
    case SQL_ATTR_APP_PARAM_DESC:
      return m_appParamDesc;
    case SQL_ATTR_IMP_ROW_DESC:
      return m_impRowDesc;
    default:
      return m_impParamDesc;
  }
}

IDataEngine& StmtHandle::DataEngine() {
  if (!m_dataEngine) m_dataEngine.reset(m_statement->CreateDataEngine());
  return *m_dataEngine;
}

void HandleRegistry::Add(Handle* handle) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  Registry().insert(handle);
}

void HandleRegistry::Remove(Handle* handle) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  Registry().erase(handle);
}

Handle* HandleRegistry::Find(SQLHANDLE handle, SQLSMALLINT type) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  auto* candidate = static_cast<Handle*>(handle);
  if (handle == nullptr || Registry().count(candidate) == 0 || candidate->Type() != type) return nullptr;
  return candidate;
}

}  // namespace Kit
