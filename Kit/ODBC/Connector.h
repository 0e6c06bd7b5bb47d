#pragma once
// Connecting a connection handle: the connection string merged with the data source's
// odbc.ini entry, the driver's check of required settings, then the driver's Connect.

#include "ConnectionString.h"
#include "Handles.h"

namespace Kit {

// Keys the driver manager handles and the driver must not see as settings.
void RemoveDriverManagerKeys(ConnectionString& settings);

// Adds the keys of the data source's odbc.ini entry that the string does not give (the
// string's keys win). The data source is the string's DSN, or "DEFAULT" when the string
// names neither a DSN nor a driver. A DSN without DRIVER whose entry is in no file (or empty)
// fails with IM002.
void MergeDataSource(ConnectionString& settings);

// Checks the settings with the driver and connects. completion is SQLDriverConnect's
// completion mode (SQL_DRIVER_NOPROMPT for SQLConnect); the driver may complete missing
// settings through its dialog, otherwise a missing required setting fails with 28000.
void Connect(ConnHandle& conn, const ConnectionString& settings, void* window, SQLUSMALLINT completion);

}  // namespace Kit
