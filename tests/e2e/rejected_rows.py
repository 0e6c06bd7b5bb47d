"""Rows and statements the server refuses, through a driver manager's C API (ctypes): a rejected
single row fails with the server's reason, an array marks each rejected row and still stores the
others, a searched change of no row is SQL_NO_DATA, and a SELECT refuses an array of parameters."""
import ctypes
import os

from odbc_ctypes import (SQL_C_CHAR, SQL_ERROR, SQL_HANDLE_STMT, SQL_NTS, SQL_PARAM_INPUT, SQL_SUCCESS,
                         SQL_SUCCESS_WITH_INFO, SQLHANDLE, Connection, diagnostics, fail, odbc, settings)

SQL_NO_DATA = 100
SQL_INTEGER, SQL_VARCHAR = 4, 12
SQL_ATTR_PARAMSET_SIZE, SQL_ATTR_PARAM_STATUS_PTR, SQL_ATTR_PARAMS_PROCESSED_PTR = 22, 20, 21
SQL_PARAM_SUCCESS, SQL_PARAM_ERROR = 0, 5
SQL_DIAG_ROW_NUMBER = -1248
WIDTH = 16
odbc.SQLSetStmtAttr.argtypes = [SQLHANDLE, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
odbc.SQLRowCount.argtypes = [SQLHANDLE, ctypes.POINTER(ctypes.c_ssize_t)]
odbc.SQLGetDiagField.argtypes = [ctypes.c_short, SQLHANDLE, ctypes.c_short, ctypes.c_short, ctypes.c_void_p,
                                 ctypes.c_short, ctypes.c_void_p]
manager = os.path.basename(os.environ.get("E2E_ODBC_LIBRARY", "unixODBC"))

conn = Connection()
rc, records = conn.connect(settings(f"rejected-rows-{os.getpid()}"))
if rc not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO):
    fail(f"{manager}: connect: {records}")
conn.scalar("CREATE TEMP TABLE tags (id int PRIMARY KEY, word varchar(8))")
conn.scalar("INSERT INTO tags VALUES (1, 'one')")
# iODBC loaded this way answers SQL_SUCCESS, with no records, for a driver's SQL_SUCCESS_WITH_INFO:
# there only what the driver writes itself (statuses, counts, rows) can be seen.
passes_info = conn.execute("DO $$ BEGIN RAISE NOTICE 'probe'; END $$")[0] == SQL_SUCCESS_WITH_INFO


def statement():
    stmt = SQLHANDLE()
    odbc.SQLAllocHandle(SQL_HANDLE_STMT, conn.dbc, ctypes.byref(stmt))
    return stmt


def row_numbers(stmt, count):
    numbers = []
    for record in range(1, count + 1):
        row = ctypes.c_ssize_t()
        odbc.SQLGetDiagField(SQL_HANDLE_STMT, stmt, record, SQL_DIAG_ROW_NUMBER, ctypes.byref(row), 0, None)
        numbers.append(row.value)
    return numbers


def run_array(sql, ids, words=None):
    """Runs sql over the ids (and words) as one parameter array: rc, records, statuses, row count, rows."""
    stmt = statement()
    size = len(ids)
    id_cells = (ctypes.c_int * size)(*ids)
    statuses = (ctypes.c_ushort * size)(*([9999] * size))
    processed = ctypes.c_size_t()
    odbc.SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, ctypes.c_void_p(size), 0)
    odbc.SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, ctypes.cast(statuses, ctypes.c_void_p), 0)
    odbc.SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, ctypes.cast(ctypes.byref(processed), ctypes.c_void_p), 0)
    odbc.SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, 4, SQL_INTEGER, 0, 0, id_cells, 0, None)  # SQL_C_LONG
    if words is not None:
        word_cells = ctypes.create_string_buffer(b"".join(w.encode().ljust(WIDTH, b"\0") for w in words))
        lengths = (ctypes.c_ssize_t * size)(*([SQL_NTS] * size))
        odbc.SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, WIDTH, 0, word_cells, WIDTH, lengths)
    rc = odbc.SQLExecDirect(stmt, sql.encode(), SQL_NTS)
    records = diagnostics(SQL_HANDLE_STMT, stmt)
    rows = row_numbers(stmt, len(records))
    count = ctypes.c_ssize_t(-1)
    odbc.SQLRowCount(stmt, ctypes.byref(count))
    odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt)
    return rc, records, list(statuses), count.value, rows


insert = "INSERT INTO tags (id, word) VALUES (?, ?)"
rc, records, statuses, _, _ = run_array(insert, [1], ["dup"])
if rc != SQL_ERROR or not records or records[0][0] != "23505" or records[0][1].endswith("\n"):
    fail(f"{manager}: a rejected single row: rc {rc}, {records}")

rc, records, statuses, count, rows = run_array(insert, [2, 1, 3], ["two", "dup", "three"])
if (statuses, count) != ([SQL_PARAM_SUCCESS, SQL_PARAM_ERROR, SQL_PARAM_SUCCESS], 2) or passes_info and (
        rc != SQL_SUCCESS_WITH_INFO or rows != [2] or records[0][0].startswith("01")):
    fail(f"{manager}: an array with a rejected row: rc {rc}, statuses {statuses}, count {count}, rows {rows}, "
         f"{records}")
if conn.scalar("SELECT string_agg(id::text, ',' ORDER BY id) FROM tags") != "1,2,3":
    fail(f"{manager}: the stored rows are not those accepted")

# Every record of a rejected row reads like the driver's others, also where nothing is stored.
rc, records, statuses, _, rows = run_array(insert, [1, 2], ["dup", "dup"])
if rc != SQL_ERROR or rows != [1, 2] or not all(text.startswith("[Kestova][ODBC] Row rejected") for _, text in records):
    fail(f"{manager}: an array of rejected rows: rc {rc}, rows {rows}, {records}")

rc, records, _ = conn.execute("UPDATE tags SET word = 'x' WHERE id = 99")
if rc != SQL_NO_DATA:
    fail(f"{manager}: an UPDATE of no row: rc {rc}, {records}")

rc, records, statuses, _, _ = run_array("SELECT word FROM tags WHERE id = ?", [1, 2])
if rc != SQL_ERROR or not records or records[0][0] != "HYC00":
    fail(f"{manager}: a SELECT over an array: rc {rc}, {records}")

conn.close()
print(f"rejected_rows ({manager}): ok")
