/*
 * Sets up the ODBC handles in the order they depend on each other, environment, connection,
 * statement, and releases them in reverse. A session either owns all three or borrows another's
 * environment and connection and owns just its statement. Return codes from setup, execution and
 * transaction calls pass through one check that turns a failure into an exception with the
 * driver's diagnostics.
 */
#include "OdbcSession.h"

#include <stdexcept>

namespace bench {
namespace {

std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string text;
    SQLCHAR state[6];
    SQLCHAR message[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Diagnostic records count from 1, and the loop ends when there is none left. A message too
    // long for the buffer is cut but still counts as success, so later records are read too.
    for (SQLSMALLINT record = 1;
         SQL_SUCCEEDED(SQLGetDiagRec(type, handle, record, state, &native, message, sizeof message, &length));
         ++record) {
        text += "\n  [" + std::string(reinterpret_cast<char*>(state)) + "] " + reinterpret_cast<char*>(message);
    }
    return text;
}

}  // namespace

OdbcSession::OdbcSession(const std::string& connectionString)
{
    CheckHandle(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env), SQL_HANDLE_ENV, m_env, "SQLAllocHandle(ENV)");
    // The driver manager needs the ODBC version before it will allocate a connection handle.
    CheckHandle(SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                SQL_HANDLE_ENV, m_env, "SQLSetEnvAttr");
    // A failed allocation leaves its diagnostics on the parent handle, so the environment is
    // passed here and the connection for the statement below.
    CheckHandle(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc), SQL_HANDLE_ENV, m_env, "SQLAllocHandle(DBC)");
    // ODBC takes a non-const character pointer, so the call gets a copy of its own.
    std::string text = connectionString;
    CheckHandle(SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                                 nullptr, SQL_DRIVER_NOPROMPT),
                SQL_HANDLE_DBC, m_dbc, "SQLDriverConnect");
    CheckHandle(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt), SQL_HANDLE_DBC, m_dbc, "SQLAllocHandle(STMT)");
}

OdbcSession::OdbcSession(SharedConnection shared)
    : m_env(shared.owner.m_env), m_dbc(shared.owner.m_dbc), m_ownsConnection(false)
{
    CheckHandle(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt), SQL_HANDLE_DBC, m_dbc, "SQLAllocHandle(STMT)");
}

OdbcSession::~OdbcSession()
{
    if (m_stmt != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    }
    // A borrowed connection stays open for its owner and for other sessions on it.
    if (!m_ownsConnection) {
        return;
    }
    if (m_dbc != SQL_NULL_HDBC) {
        // A connection must be disconnected before its handle is freed, and freed before its
        // environment.
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    if (m_env != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
}

void OdbcSession::SetAutocommit(bool on)
{
    // The value itself travels in the pointer argument, so it needs a pointer-sized integer.
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    CheckHandle(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0),
                SQL_HANDLE_DBC, m_dbc, "SQLSetConnectAttr(AUTOCOMMIT)");
}

// Commits at connection level, so work done by every session sharing this connection is included.
void OdbcSession::Commit()
{
    CheckHandle(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT), SQL_HANDLE_DBC, m_dbc, "SQLEndTran");
}

void OdbcSession::ExecDirect(const std::string& sql)
{
    std::string text = sql;
    Check(SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS), "SQLExecDirect");
}

void OdbcSession::Check(SQLRETURN rc, const char* call) const
{
    CheckHandle(rc, SQL_HANDLE_STMT, m_stmt, call);
}

void OdbcSession::CheckHandle(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* call) const
{
    // Success with warnings passes silently. SQL_NO_DATA is also the normal end of a fetch.
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) {
        return;
    }
    throw std::runtime_error(std::string(call) + " failed" +
                             (handle != SQL_NULL_HANDLE ? Diagnostics(type, handle) : std::string()));
}

}  // namespace bench
