#pragma once

namespace Kit {

// The driver manager that loaded the driver, told by a symbol only its library exports:
// iODBC's "iodbc_version", unixODBC's "uodbc_open_stats". Found in the global symbol scope, or
// else among the loaded libraries one by one (a module such as pyodbc loads it outside that
// scope). UNKNOWN when neither is found (a driver manager linked into the application, such as
// iodbctest).
enum class DriverManagerKind { UNKNOWN, UNIX_ODBC, IODBC };

DriverManagerKind DetectDriverManager();

} // namespace Kit
