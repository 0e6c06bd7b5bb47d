#pragma once
// The SQLSTATE (and message) of a handle's first diagnostic record, through whichever ODBC API the
// test links (the kit's own entry points or a driver manager's); empty when there is none.

#include <sql.h>

#include <string>

inline std::string State(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, nullptr, 0, &length);
    return reinterpret_cast<char*>(state);
}

inline std::string State(SQLHSTMT stmt) { return State(SQL_HANDLE_STMT, stmt); }

// "SQLSTATE message" of the first record.
inline std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) return "";
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
}

inline std::string Diagnostic(SQLHSTMT stmt) { return Diagnostic(SQL_HANDLE_STMT, stmt); }
