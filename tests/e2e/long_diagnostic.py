"""A server error longer than a diagnostic's 16-bit length, through a driver manager's C API
(ctypes), narrow and wide: its message is cut so that the length + 1 that applications allocate
still fits a signed 16-bit count, and it keeps the server's SQLSTATE and the start of its text.
The driver's log in E2E_LOG_DIR has the whole text, of a warning cut alike too."""
import ctypes
import glob
import os

from odbc_ctypes import SQL_ERROR, SQL_HANDLE_STMT, SQL_NTS, SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQLHANDLE, \
    Connection, fail, odbc, settings

SHRT_MAX = 32767
manager = os.path.basename(os.environ.get("E2E_ODBC_LIBRARY", "unixODBC"))
wide_unit = ctypes.c_uint32 if "iodbc" in manager else ctypes.c_uint16  # iODBC's SQLWCHAR is wchar_t

conn = Connection()
rc, records = conn.connect(settings(f"long-diagnostic-{os.getpid()}"))
if rc not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO):
    fail(f"{manager}: connect: {records}")
stmt = SQLHANDLE()
odbc.SQLAllocHandle(SQL_HANDLE_STMT, conn.dbc, ctypes.byref(stmt))
sql = "DO $$ BEGIN RAISE EXCEPTION '%', repeat('x', 40000) USING ERRCODE = '22012'; END $$"
if odbc.SQLExecDirect(stmt, sql.encode(), SQL_NTS) != SQL_ERROR:
    fail(f"{manager}: the long error was not raised")


def text_of(units):
    return "".join(chr(unit) for unit in units).split("\0")[0]


def diagnostic(get_diag_rec, unit):
    """The first record as an application reads it: its length first, then the text in length + 1 units."""
    state = (unit * 6)()
    native = ctypes.c_int()
    length = ctypes.c_short()
    probe = (unit * 64)()
    if get_diag_rec(SQL_HANDLE_STMT, stmt, 1, state, ctypes.byref(native), probe, 64,
                    ctypes.byref(length)) != SQL_SUCCESS_WITH_INFO or not 0 < length.value < SHRT_MAX:
        fail(f"{manager}: a length of {length.value} cannot be allocated with its terminator")
    text = (unit * (length.value + 1))()
    if get_diag_rec(SQL_HANDLE_STMT, stmt, 1, state, ctypes.byref(native), text, length.value + 1,
                    ctypes.byref(length)) != SQL_SUCCESS:
        fail(f"{manager}: the text did not fit its own length + 1")
    return text_of(state), text_of(text)


for name, unit in (("SQLGetDiagRec", ctypes.c_ubyte), ("SQLGetDiagRecW", wide_unit)):
    state, text = diagnostic(getattr(odbc, name), unit)
    if state != "22012" or not text.startswith("[Kestova][ODBC] " + "x" * 1000) or \
            not text.endswith("x ... [message truncated]"):
        fail(f"{manager} {name}: {state} {text[:60]}...{text[-40:]}")

odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt)
conn.execute("DO $$ BEGIN RAISE NOTICE '%', repeat('y', 40000); END $$")
conn.close()
logs = "".join(open(log, errors="replace").read() for log in glob.glob(os.path.join(os.environ["E2E_LOG_DIR"], "*")))
if "x" * 40000 not in logs or "y" * 40000 not in logs:
    fail(f"{manager}: the whole texts are not in the logs")
print(f"long_diagnostic ({manager}): ok")
