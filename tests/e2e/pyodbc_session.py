"""pyodbc (through unixODBC) with the Kestova driver, by data source and without one."""
import datetime
import decimal
import os
import sys
import uuid

import pyodbc

SQL_XOPEN_CLI_YEAR = 10000
SQL_ASYNC_MODE = 10021
SQL_ODBC_INTERFACE_CONFORMANCE = 152
SQL_OIC_CORE = 1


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
            expect(cnxn.getinfo(SQL_ODBC_INTERFACE_CONFORMANCE), SQL_OIC_CORE,
                   f"{target}: SQL_ODBC_INTERFACE_CONFORMANCE")
    with pyodbc.connect("DSN=KestovaDSN", timeout=20, autocommit=True) as cnxn:
        expect(cnxn.getinfo(pyodbc.SQL_DBMS_NAME), "Kestova Database", "SQL_DBMS_NAME")
        version = cnxn.getinfo(pyodbc.SQL_DBMS_VER)
        expect(len(version) == 10 and version[2] == "." and version[5] == ".", True,
               f"SQL_DBMS_VER in the form 09.00.0001 ({version!r})")
        expect(cnxn.getinfo(pyodbc.SQL_IDENTIFIER_QUOTE_CHAR), '"', "SQL_IDENTIFIER_QUOTE_CHAR")
        cursor = cnxn.cursor()
        cursor.execute("CREATE TABLE e2e_autocommit (id INTEGER)")
        cnxn.autocommit = False
        cursor.execute("INSERT INTO e2e_autocommit VALUES (1)")
        cnxn.rollback()
        cursor.execute("INSERT INTO e2e_autocommit VALUES (2)")
        cnxn.commit()
        cnxn.autocommit = True
        expect([row[0] for row in cursor.execute("SELECT id FROM e2e_autocommit")], [2],
               "rows after a rollback and a commit")
        expect([row.column_name for row in cursor.columns(table="e2e_autocommit")], ["id"],
               "SQLColumns of the new table")
        cursor.execute("DROP TABLE e2e_autocommit")

        # Parameters of each type go into a row and come back as they were sent.
        cursor.execute("CREATE TABLE e2e_params (i INTEGER, b BIGINT, f FLOAT, s VARCHAR(50), n NUMERIC(10,2), "
                       "d DATE, t TIMESTAMP, o BOOLEAN, z INTEGER, l VARCHAR(20000))")
        sent = (-7, 2**40, 1.5, "h\u00e9llo", decimal.Decimal("-12.34"), datetime.date(2024, 2, 29),
                datetime.datetime(2024, 2, 29, 13, 14, 15, 123456), True, None, "x" * 15000)
        cursor.execute("INSERT INTO e2e_params VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", *sent)
        expect(tuple(cursor.execute("SELECT * FROM e2e_params").fetchone()), sent, "a row sent as parameters")
        cursor.execute("DROP TABLE e2e_params")

        # A uuid.UUID, which pyodbc binds as SQL_GUID, goes as its text into uuid and character columns.
        cursor.execute("CREATE TEMP TABLE e2e_uuids (u UUID, s VARCHAR(40))")
        value = uuid.UUID("6f9619ff-8b86-d011-b42d-00c04fc964ff")
        cursor.execute("INSERT INTO e2e_uuids VALUES (?, ?)", value, value)
        expect(tuple(cursor.execute("SELECT u::text, s FROM e2e_uuids").fetchone()), (str(value), str(value)),
               "a uuid.UUID parameter")
        cursor.execute("DROP TABLE e2e_uuids")

        # A server error longer than a diagnostic's 16-bit length is still the server's error.
        try:
            cursor.execute("DO $$ BEGIN RAISE EXCEPTION '%', repeat('x', 40000) USING ERRCODE = '22012'; END $$")
            sys.exit("a server error of 40,000 characters raised nothing")
        except pyodbc.Error as error:
            expect((error.args[0], "[Kestova][ODBC] " + "x" * 1000 in error.args[1]), ("22012", True),
                   "a server error of 40,000 characters")
    print("pyodbc: ok, connected by data source and without one")
else:
    print("pyodbc: ok (no test server: connections not tried)")
