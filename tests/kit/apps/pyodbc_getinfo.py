"""pyodbc (through unixODBC) connects to the mock and reads SQLGetInfo answers."""
import sys

import pyodbc

checks = 0


def expect(actual, wanted, what):
    global checks
    checks += 1
    if actual != wanted:
        sys.exit(f"{what}: got {actual!r}, wanted {wanted!r}")


with pyodbc.connect("DSN=MockDSN") as cnxn:
    expect(cnxn.getinfo(pyodbc.SQL_DBMS_NAME), "Mock Database", "SQL_DBMS_NAME")
    expect(cnxn.getinfo(pyodbc.SQL_DRIVER_NAME), "libkitmockodbc.so", "SQL_DRIVER_NAME")
    expect(cnxn.getinfo(pyodbc.SQL_DRIVER_VER), "01.02.0003", "SQL_DRIVER_VER")
    expect(cnxn.getinfo(pyodbc.SQL_SERVER_NAME), "dsnhost", "SQL_SERVER_NAME")
    expect(cnxn.getinfo(pyodbc.SQL_DATA_SOURCE_NAME), "MockDSN", "SQL_DATA_SOURCE_NAME")
    expect(cnxn.getinfo(pyodbc.SQL_IDENTIFIER_QUOTE_CHAR), '"', "SQL_IDENTIFIER_QUOTE_CHAR")
    expect(cnxn.getinfo(pyodbc.SQL_MAX_TABLE_NAME_LEN), 128, "SQL_MAX_TABLE_NAME_LEN")
    expect(cnxn.getinfo(pyodbc.SQL_TXN_CAPABLE), pyodbc.SQL_TC_DDL_COMMIT if hasattr(pyodbc, "SQL_TC_DDL_COMMIT") else 3,
           "SQL_TXN_CAPABLE")
    expect(cnxn.getinfo(pyodbc.SQL_CATALOG_NAME), False, "SQL_CATALOG_NAME after connecting")

with pyodbc.connect("DRIVER={KitMock};Database=d;Server=other host", autocommit=True) as cnxn:
    expect(cnxn.getinfo(pyodbc.SQL_SERVER_NAME), "other host", "SQL_SERVER_NAME without a DSN")

try:
    pyodbc.connect("DRIVER={KitMock};Server=s")
    sys.exit("connected without the required Database")
except pyodbc.Error as error:
    expect(error.args[0], "28000", "SQLSTATE of a missing Database")

print(f"pyodbc: {checks} checks ok")
