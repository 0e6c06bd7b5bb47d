/*
 * Builds the handles around the driver's objects and keeps the set of live ones in one shared
 * registry. The constructors connect a handle's warning listener to its driver object, and a
 * statement also adds its four implicit descriptors to the set. Calls come in through Use; freeing
 * runs Remove first and AwaitRelease after it.
 */
#include "Handles.h"

#include "HandleTable.h"
#include "NeverDestroyed.h"

namespace Kit {
namespace {

// Made when the library loads, before any call can ask it.
NeverDestroyed<HandleTable> g_registry;

}  // namespace

// Log() is still pure virtual while this constructor runs, so the diagnostics get a function to
// ask later, which must not be called before the derived handle is complete.
Handle::Handle(SQLSMALLINT type) : m_type(type), m_diag([this] { return Log(); }), m_listener(m_diag) {}

Handle::~Handle() = default;

// The owner is still under construction here. StmtHandle declares m_conn before its descriptors,
// so Conn() can be used already.
DescHandle::DescHandle(StmtHandle& owner, DescKind kind)
    : Handle(SQL_HANDLE_DESC), m_conn(owner.Conn()), m_owner(&owner), m_descriptor(kind, SQL_DESC_ALLOC_AUTO) {}

DescHandle::DescHandle(ConnHandle& conn)
    : Handle(SQL_HANDLE_DESC), m_conn(conn), m_owner(nullptr), m_descriptor(DescKind::AppRow, SQL_DESC_ALLOC_USER) {}

ILogger* DescHandle::Log() { return m_conn.Log(); }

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
  // In the constructor's body the descriptors are complete, so calls may find them from here on.
  // The statement itself is not added here.
  for (DescHandle* desc : ImplicitDescriptors()) HandleRegistry::Add(desc);
}

StmtHandle::~StmtHandle() {
  m_conn.cursorNames.Release(this);
  for (DescHandle* desc : ImplicitDescriptors())
    HandleRegistry::Remove(desc);
}

void StmtHandle::Unregister() {
  HandleRegistry::Remove(this);
  for (DescHandle* desc : ImplicitDescriptors())
    HandleRegistry::Remove(desc);
}

// Must not run with the statement's lock held: a call that has marked the handle may be waiting
// for that lock, and neither would go on.
void StmtHandle::AwaitRelease() {
  HandleRegistry::AwaitRelease(this);
  for (DescHandle* desc : ImplicitDescriptors())
    HandleRegistry::AwaitRelease(desc);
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

DescHandle& StmtHandle::DescriptorInUse(SQLINTEGER attribute) {
  if (attribute == SQL_ATTR_APP_ROW_DESC) return *m_ard;
  if (attribute == SQL_ATTR_APP_PARAM_DESC) return *m_apd;
  return ImplicitDescriptor(attribute);
}

void StmtHandle::UseAppDescriptor(SQLINTEGER attribute, DescHandle* desc) {
  DescHandle*& inUse = attribute == SQL_ATTR_APP_ROW_DESC ? m_ard : m_apd;
  inUse = desc != nullptr ? desc : &ImplicitDescriptor(attribute);
}

// One explicit descriptor can serve as ARD and APD at once, so both are checked.
void StmtHandle::DropDescriptor(const DescHandle& desc) {
  if (m_ard == &desc) m_ard = &m_appRowDesc;
  if (m_apd == &desc) m_apd = &m_appParamDesc;
}

IDataEngine& StmtHandle::DataEngine() {
  if (!m_dataEngine) m_dataEngine.reset(m_statement->CreateDataEngine());
  return *m_dataEngine;
}

void HandleRegistry::Add(Handle* handle) { g_registry->Add(handle); }

void HandleRegistry::Remove(Handle* handle) {
  handle->m_retired = true;
  g_registry->Remove(handle);
}

void HandleRegistry::AwaitRelease(Handle* handle) { HandleUses::AwaitNone(handle); }

Handle* HandleRegistry::Find(SQLHANDLE handle, SQLSMALLINT type) {
  auto* candidate = static_cast<Handle*>(handle);
  // The type is read only after the pointer is found live, since a stale pointer must not be
  // followed.
  if (!g_registry->Contains(candidate) || candidate->Type() != type) return nullptr;
  return candidate;
}

// Marked before it is looked up: once found live, the handle is not deleted until the mark goes.
Handle* HandleRegistry::Use(SQLHANDLE handle, SQLSMALLINT type, HandleUses::ThreadMarks*& marks) {
  if (handle == nullptr || (marks = HandleUses::Mark(handle)) == nullptr) return nullptr;
  Handle* found = Find(handle, type);
  // HandleUse unmarks only when it holds a handle, so a failed lookup takes its mark back here.
  // Left behind, the mark would keep AwaitNone waiting on that address.
  if (found == nullptr) HandleUses::Unmark(marks);
  return found;
}

}  // namespace Kit
