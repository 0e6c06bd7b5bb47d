"""pyodbc (through unixODBC) with the Kestova driver, by data source and without one."""
import os
import sys

import pyodbc

SQL_XOPEN_CLI_YEAR = 10000
SQL_ASYNC_MODE = 10021
SQL_ODBC_INTERFACE_CONFORMANCE = 152
SQL_OIC_LEVEL1 = 2


def expect(actual, wanted, what):
    if actual != wanted:
        sys.exit(f"{what}: got {actual!r}, wanted {wanted!r}")


def expect_driver_error(connection_string):
    try:
        pyodbc.connect(connection_string, timeout=20)
    except pyodbc.Error as error:
        if "[Kestova][" not in str(error):
            sys.exit(f"{connection_string}: not the driver's diagnostic: {error}")
        return
    sys.exit(f"{connection_string}: connected to a port nothing listens on")


expect_driver_error("DSN=Unreachable")
expect_driver_error(os.environ["E2E_DSNLESS_UNREACHABLE"])

if os.environ["E2E_HAVE_SERVER"] == "1":
    for target in ("DSN=KestovaDSN", os.environ["E2E_DSNLESS"]):
        with pyodbc.connect(target, timeout=20) as cnxn:
            expect(cnxn.getinfo(pyodbc.SQL_DRIVER_NAME), "kestovaodbcw.so", f"{target}: SQL_DRIVER_NAME")
            expect(cnxn.getinfo(pyodbc.SQL_DRIVER_VER), "09.00.0001", f"{target}: SQL_DRIVER_VER")
            expect(cnxn.getinfo(SQL_XOPEN_CLI_YEAR), "1995", f"{target}: SQL_XOPEN_CLI_YEAR")
            expect(cnxn.getinfo(SQL_ASYNC_MODE), 0, f"{target}: SQL_ASYNC_MODE")
            expect(cnxn.getinfo(SQL_ODBC_INTERFACE_CONFORMANCE), SQL_OIC_LEVEL1,
                   f"{target}: SQL_ODBC_INTERFACE_CONFORMANCE")
    print("pyodbc: ok, connected by data source and without one")
else:
    print("pyodbc: ok (no test server: connections not tried)")
