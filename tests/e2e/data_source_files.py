"""Connects to the data source argv[1] through the C API of E2E_ODBC_LIBRARY (a driver manager,
or the driver itself) and checks the outcome argv[2]: "found" (connected, or without a test
server the driver's own 08001 for the entry's port, which only a read entry gives), or a
SQLSTATE whose message names the data source."""
import ctypes
import os
import sys

if os.environ.get("E2E_ODBC_GLOBAL"):
    # as an application linked with the driver manager: its symbols in the global scope
    ctypes.CDLL(os.environ["E2E_ODBC_LIBRARY"], mode=ctypes.RTLD_GLOBAL)
from odbc_ctypes import SQL_ERROR, Connection, fail  # noqa: E402

dsn, expected = sys.argv[1], sys.argv[2]
rc, records = Connection().connect(f"DSN={dsn}")
rc = ctypes.c_short(rc).value  # iODBC's SQLRETURN leaves the upper bits of the int unset
if expected == "found":
    if os.environ.get("E2E_HAVE_SERVER") == "1":
        ok = rc != SQL_ERROR
    else:
        ok = rc == SQL_ERROR and records[:1] and records[0][0] == "08001" and "[Kestova]" in records[0][1]
else:
    ok = rc == SQL_ERROR and records[:1] and records[0][0] == expected and f'"{dsn}"' in records[0][1]
if not ok:
    fail(f"{os.environ['E2E_ODBC_LIBRARY']} DSN={dsn}: expected {expected}, got {rc} {records}")
