// Connecting, disconnecting, SQLNativeSql and transactions.

#include "ApiCall.h"
#include "ApiText.h"
#include "Connector.h"
#include "MessageText.h"
#include "DSIConnPropertyKey.h"
#include "OdbcError.h"
#include "ValueOut.h"
#include "WideUnitChoice.h"

#include <mutex>
#include <vector>

using namespace Kit;

namespace {

// Connecting needs a handle that is not connected yet. Both connect functions call this first,
// before they read any argument.
void RequireAllocated(const ConnHandle& conn) {
  if (conn.state != ConnState::Allocated) ThrowOdbcError(DIAG_CONN_NAME_IN_USE, "Connection name in use");
}

// Guards the calls that go on to use the connection object, such as disconnecting, translating SQL
// and ending a transaction.
void RequireConnected(const ConnHandle& conn) {
  if (conn.state != ConnState::Connected) ThrowOdbcError(DIAG_CONN_NOT_OPEN, "Connection not open");
}

// Adds the record without throwing, so the caller goes on to store the output length and the call
// does not fail.
void PostTruncation(Diagnostics& diag) {
  diag.Add(MakeRecord("01004", 0, KitMessageText("String data, right truncated"), -1, -1));
}

// A connect's wide strings show the driver manager's unit where nothing else could (one linked into
// the application); they are read after that.
void LearnWideUnit(const void* text, SQLSMALLINT length) {
  // Learn takes -1 for null-terminated text, so SQL_NTS is translated. Any other negative length
  // is skipped here, as it gives no extent to look at.
  if (length == SQL_NTS || length >= 0) WideUnitChoice::OfProcess().Learn(text, length == SQL_NTS ? -1 : length);
}

SQLRETURN ConnectDsn(SQLHDBC handle, const void* dsn, SQLSMALLINT dsnLength, const void* uid, SQLSMALLINT uidLength,
                     const void* pwd, SQLSMALLINT pwdLength, bool wide) {
  return ApiCall<ConnHandle>(handle, [&](ConnHandle& conn) {
    RequireAllocated(conn);
    // Only the data source name: a user name or password may be a single character, whose shape
    // cannot tell the unit without reading past its end.
    if (wide) LearnWideUnit(dsn, dsnLength);
    ConnectionString settings;
    settings.Add("DSN", ReadText(dsn, dsnLength, wide));
    // arguments given override the data source's entry; absent ones leave it alone
    const std::string user = ReadText(uid, uidLength, wide);
    const std::string password = ReadText(pwd, pwdLength, wide);
    // An empty user name or password counts as absent, so passing "" cannot blank the one in the
    // data source's entry.
    if (!user.empty()) settings.Add("UID", user);
    if (!password.empty()) settings.Add("PWD", password);
    MergeDataSource(settings);
    // SQLConnect has no window or completion argument, so the connection is made without a prompt.
    Connect(conn, settings, nullptr, SQL_DRIVER_NOPROMPT);
    return SQL_SUCCESS;
  });
}

SQLRETURN DriverConnect(SQLHDBC handle, SQLHWND window, const void* in, SQLSMALLINT inLength, void* out,
                        SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT completion, bool wide) {
  return ApiCall<ConnHandle>(handle, [&](ConnHandle& conn) {
    RequireAllocated(conn);
    if (completion != SQL_DRIVER_NOPROMPT && completion != SQL_DRIVER_COMPLETE && completion != SQL_DRIVER_PROMPT &&
        completion != SQL_DRIVER_COMPLETE_REQUIRED) {
      ThrowOdbcError(DIAG_INVALID_DRIVER_COMPLETION, "Invalid driver completion");
    }
    // Tested before connecting, so that a bad output length fails the call while no connection has
    // been opened.
    if (outCapacity < 0) ThrowOdbcError(DIAG_INVALID_STR_OR_BUF_LENGTH, "Invalid string or buffer length");
    // Has to come before the ReadText below, which reads the same text in the unit learned here.
    if (wide) LearnWideUnit(in, inLength);
    ConnectionString settings = ConnectionString::Parse(ReadText(in, inLength, wide));
    RemoveDriverManagerKeys(settings);
    MergeDataSource(settings);
    Connect(conn, settings, window, completion);
    // The output is composed from the settings that the merge and the connect worked on, not from
    // the text passed in.
    const OutText text = OutText::InChars(out, outCapacity, wide);
    SQLLEN bytes = 0;
    if (text.Write(settings.Compose(), &bytes)) PostTruncation(conn.Diag());
    // Write counts in bytes, but the application is told characters, so the count is converted.
    // For UTF-16 text, 20 bytes are 10 characters.
    StoreLength16(outLength, text.ToChars(bytes));
    return SQL_SUCCESS;
  });
}

SQLRETURN NativeSql(SQLHDBC handle, const void* in, SQLINTEGER inLength, void* out, SQLINTEGER outCapacity,
                    SQLINTEGER* outLength, bool wide) {
  return ApiCall<ConnHandle>(handle, [&](ConnHandle& conn) {
    RequireConnected(conn);
    if (in == nullptr) ThrowOdbcError(DIAG_INVALID_USE_OF_NULL_PTR, "Invalid use of null pointer");
    if (outCapacity < 0) ThrowOdbcError(DIAG_INVALID_STR_OR_BUF_LENGTH, "Invalid string or buffer length");
    WString native;
    conn.Connection().ToNativeSQL(WString(ReadText(in, inLength, wide)), native);
    const OutText text = OutText::InChars(out, outCapacity, wide);
    SQLLEN bytes = 0;
    if (text.Write(native.GetAsUTF8(), &bytes)) PostTruncation(conn.Diag());
    StoreValue<SQLINTEGER>(outLength, text.ToChars(bytes));
    return SQL_SUCCESS;
  });
}

// A connection without the property counts as having autocommit off, so the caller goes on to
// commit or roll back.
bool IsAutocommitOn(IConnection& connection) {
  const AttributeData* value = connection.GetProperty(DSI_CONN_AUTOCOMMIT);
  return value != nullptr && value->GetUInt32Value() == SQL_AUTOCOMMIT_ON;
}

// The environment's call passes by the connections that are not connected (onlyIfConnected).
SQLRETURN EndConnectionTransaction(SQLHANDLE handle, SQLSMALLINT completion, bool onlyIfConnected) {
  return ApiCall<ConnHandle>(handle, [&](ConnHandle& conn) {
    if (completion != SQL_COMMIT && completion != SQL_ROLLBACK) {
      ThrowOdbcError(DIAG_INVALID_TXN_OP_CODE, "Invalid transaction operation code");
    }
    // Comes after the check of the completion code, so a bad code is an error even for a
    // connection that would be passed by.
    if (onlyIfConnected && conn.state != ConnState::Connected) return SQL_SUCCESS;
    RequireConnected(conn);
    IConnection& connection = conn.Connection();
    if (IsAutocommitOn(connection)) return SQL_SUCCESS;  // no transaction is ever open
    if (completion == SQL_COMMIT) {
      connection.Commit();
    } else {
      connection.Rollback();
    }
    return SQL_SUCCESS;
  });
}

SQLRETURN EndEnvironmentTransaction(SQLHANDLE handle, SQLSMALLINT completion) {
  // Copied inside the environment's call and used after it has ended, so the loop below does not
  // run within that call.
  std::set<ConnHandle*> connections;
  const SQLRETURN rc = ApiCall<EnvHandle>(handle, [&](EnvHandle& env) {
    connections = env.connections;
    return SQL_SUCCESS;
  });
  if (rc != SQL_SUCCESS) return rc;
  SQLRETURN result = SQL_SUCCESS;
  // Each connection is reached through the handle check, as a call of its own: another thread
  // may have freed it since the set was copied.
  for (ConnHandle* conn : connections) {
    const SQLRETURN one = EndConnectionTransaction(conn, completion, true);
    if (one == SQL_ERROR) return SQL_ERROR;
    // A warning from one connection is kept for the final result, and a later plain success does
    // not erase it. Other codes, such as SQL_INVALID_HANDLE, leave the result as it is.
    if (one == SQL_SUCCESS_WITH_INFO) result = one;
  }
  return result;
}

}  // namespace

KIT_ODBC_EXPORT SQLRETURN SQLConnect(SQLHDBC ConnectionHandle, SQLCHAR* ServerName, SQLSMALLINT NameLength1,
                                     SQLCHAR* UserName, SQLSMALLINT NameLength2, SQLCHAR* Authentication,
                                     SQLSMALLINT NameLength3) {
  return ConnectDsn(ConnectionHandle, ServerName, NameLength1, UserName, NameLength2, Authentication, NameLength3,
                    false);
}

KIT_ODBC_EXPORT SQLRETURN SQLConnectW(SQLHDBC hdbc, SQLWCHAR* szDSN, SQLSMALLINT cbDSN, SQLWCHAR* szUID,
                                      SQLSMALLINT cbUID, SQLWCHAR* szAuthStr, SQLSMALLINT cbAuthStr) {
  return ConnectDsn(hdbc, szDSN, cbDSN, szUID, cbUID, szAuthStr, cbAuthStr, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                                           SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
                                           SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT fDriverCompletion) {
  return DriverConnect(hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut,
                       fDriverCompletion, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLDriverConnectW(SQLHDBC hdbc, SQLHWND hwnd, SQLWCHAR* szConnStrIn,
                                            SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut,
                                            SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                            SQLUSMALLINT fDriverCompletion) {
  return DriverConnect(hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut,
                       fDriverCompletion, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLDisconnect(SQLHDBC ConnectionHandle) {
  return ApiCall<ConnHandle>(ConnectionHandle, [](ConnHandle& conn) {
    RequireConnected(conn);
    // With autocommit off, an open transaction must be ended first; disconnecting neither commits
    // nor rolls it back for the application.
    if (conn.InTransaction() && !IsAutocommitOn(conn.Connection())) {
      ThrowOdbcError(DIAG_INVALID_TXN_STATE, "Invalid transaction state");
    }
    // The connection's statements and explicit descriptors go with it, but not from under a
    // call that another thread is making on one of them. All are taken out of reach while every
    // statement is locked, so that a call waiting for a statement's lock finds it gone, and none
    // is freed before every call that found it has let go of it.
    std::vector<std::unique_lock<std::mutex>> idle;
    for (StmtHandle* stmt : conn.statements) {
      // Tries the lock and does not wait, so one busy statement fails the disconnect at once.
      // Nothing has been changed by then, and the throw releases the locks already taken.
      idle.emplace_back(stmt->Mutex(), std::try_to_lock);
      if (!idle.back().owns_lock()) ThrowOdbcError(DIAG_FUNC_SEQUENCE_ERROR, "Function sequence error");
    }
    // Every statement's lock is held here, so no call can be running on one of them while it is
    // taken out of reach.
    for (StmtHandle* stmt : conn.statements) stmt->Unregister();
    for (DescHandle* desc : conn.descriptors) HandleRegistry::Remove(desc);
    // The locks must go before the statements do, since each mutex belongs to its statement. Calls
    // waiting for one also need it to find their statement gone; with the locks still held,
    // AwaitRelease would wait for them without end.
    idle.clear();
    for (StmtHandle* stmt : conn.statements) {
      stmt->AwaitRelease();
      delete stmt;
    }
    // The set now holds pointers to freed statements, so it is emptied before anything can follow
    // them.
    conn.statements.clear();
    for (DescHandle* desc : conn.descriptors) {
      HandleRegistry::AwaitRelease(desc);
      delete desc;
    }
    conn.descriptors.clear();
    conn.Connection().Disconnect();
    // Set only after Disconnect has returned, so if that throws the handle still counts as
    // connected. Allocated lets the same handle connect again.
    conn.state = ConnState::Allocated;
    return SQL_SUCCESS;
  });
}

KIT_ODBC_EXPORT SQLRETURN SQLNativeSql(SQLHDBC hdbc, SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLCHAR* szSqlStr,
                                       SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr) {
  return NativeSql(hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLNativeSqlW(SQLHDBC hdbc, SQLWCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLWCHAR* szSqlStr,
                                        SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr) {
  return NativeSql(hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType) {
  switch (HandleType) {
    case SQL_HANDLE_ENV:
      return EndEnvironmentTransaction(Handle, CompletionType);
    case SQL_HANDLE_DBC:
      // Passing false makes a connection that is not open an error, since the application named
      // this one itself.
      return EndConnectionTransaction(Handle, CompletionType, false);
    // Statement and descriptor handles have no transaction of their own to end, so they are
    // refused before any handle is looked up.
    default:
      return SQL_INVALID_HANDLE;
  }
}
