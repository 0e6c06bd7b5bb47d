#pragma once
// Connections to the test server (scripts/testserver-up) through unixODBC and the built driver,
// for tests that open several at once or from several threads.

#include "../e2e/OdbcSession.h"

#include <sql.h>
#include <sqlext.h>

#include <string>

inline std::string TestServerConnectionString()
{
    return "DRIVER={Kestova};Server=" + Env("KESTOVA_TEST_HOST") + ";Port=" + Env("KESTOVA_TEST_PORT") +
           ";Database=kestova;UID=md5_user;PWD=" + Env("KESTOVA_TEST_PASSWORD") + ";SSLMode=disable";
}

// A connection handle on env, connected with the connection string; null (and the reason in
// error) when the connect fails.
inline SQLHDBC ConnectTo(SQLHENV env, const std::string& connectionString, std::string& error)
{
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        error = "SQLAllocHandle(DBC) failed";
        return SQL_NULL_HDBC;
    }
    std::string text = connectionString;
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                                          nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        error = Diagnostic(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return SQL_NULL_HDBC;
    }
    return dbc;
}

inline void Disconnect(SQLHDBC dbc)
{
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}
