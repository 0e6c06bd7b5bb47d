#pragma once
// A data source's entry in odbc.ini, read through SQLGetPrivateProfileString, from the first of:
// the installer library of the driver manager in the process (unixODBC's or iODBC's), one the
// process already offers, the one this library exports.

#include <string>
#include <vector>

#include "ConnectionString.h"

namespace Kit {

// The keys and values of section `dsn`, in file order; empty when the section or the
// reader is missing.
std::vector<ConnectionString::Entry> ReadDataSourceEntry(const std::string& dsn);

}  // namespace Kit
