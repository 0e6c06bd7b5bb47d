"""pyodbc (through unixODBC) with the Kestova driver, by data source and without one."""
import os
import sys

import pyodbc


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
print("pyodbc: ok")
