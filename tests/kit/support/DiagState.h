#pragma once
// The SQLSTATE of a handle's first diagnostic record, through whichever ODBC API the test links
// (the kit's own entry points or a driver manager's); empty when there is none.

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
