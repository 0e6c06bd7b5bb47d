"""A driver manager's C API through ctypes, for the whole-driver tests against the test server:
unixODBC's, or the library named by E2E_ODBC_LIBRARY (iODBC's libiodbc.so.2)."""
import ctypes
import os
import sys
import time

odbc = ctypes.CDLL(os.environ.get("E2E_ODBC_LIBRARY", "libodbc.so.2"))
SQLHANDLE = ctypes.c_void_p
SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT = 1, 2, 3
SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_ERROR = 0, 1, -1
SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3 = 200, 3
SQL_ATTR_AUTOCOMMIT, SQL_ATTR_TXN_ISOLATION, SQL_ATTR_ACCESS_MODE = 102, 108, 101
SQL_COMMIT, SQL_ROLLBACK = 0, 1
SQL_DBMS_NAME, SQL_TXN_ISOLATION_OPTION = 17, 72
SQL_NTS = -3
SQL_C_CHAR = 1
SQL_NULL_DATA = -1
SQL_PARAM_INPUT, SQL_LONGVARCHAR, SQL_DATA_AT_EXEC, SQL_NEED_DATA = 1, -1, -2, 99
odbc.SQLBindParameter.argtypes = [SQLHANDLE, ctypes.c_ushort, ctypes.c_short, ctypes.c_short, ctypes.c_short,
                                  ctypes.c_size_t, ctypes.c_short, ctypes.c_void_p, ctypes.c_ssize_t,
                                  ctypes.POINTER(ctypes.c_ssize_t)]
odbc.SQLPutData.argtypes = [SQLHANDLE, ctypes.c_char_p, ctypes.c_ssize_t]
odbc.SQLParamData.argtypes = [SQLHANDLE, ctypes.POINTER(ctypes.c_void_p)]


def fail(what):
    sys.exit(f"{os.path.splitext(os.path.basename(sys.argv[0]))[0]}: {what}")


def diagnostics(kind, handle):
    records = []
    for number in range(1, 10):
        state = ctypes.create_string_buffer(6)
        native = ctypes.c_int()
        text = ctypes.create_string_buffer(1024)
        length = ctypes.c_short()
        if odbc.SQLGetDiagRec(kind, handle, number, state, ctypes.byref(native), text, 1024,
                              ctypes.byref(length)) != SQL_SUCCESS:
            break
        records.append((state.value.decode(), text.value.decode(errors="replace")))
    return records


class Connection:
    def __init__(self):
        self.env = SQLHANDLE()
        odbc.SQLAllocHandle(SQL_HANDLE_ENV, None, ctypes.byref(self.env))
        odbc.SQLSetEnvAttr(self.env, SQL_ATTR_ODBC_VERSION, ctypes.c_void_p(SQL_OV_ODBC3), 0)
        self.dbc = SQLHANDLE()
        odbc.SQLAllocHandle(SQL_HANDLE_DBC, self.env, ctypes.byref(self.dbc))

    def connect(self, text):
        out = ctypes.create_string_buffer(2048)
        length = ctypes.c_short()
        rc = odbc.SQLDriverConnect(self.dbc, None, text.encode(), SQL_NTS, out, 2048, ctypes.byref(length), 0)
        return rc, diagnostics(SQL_HANDLE_DBC, self.dbc)

    def set_attr(self, attribute, value):
        rc = odbc.SQLSetConnectAttr(self.dbc, attribute, ctypes.c_void_p(value), 0)
        return rc, diagnostics(SQL_HANDLE_DBC, self.dbc)

    def get_attr(self, attribute):
        value = ctypes.c_uint32()
        rc = odbc.SQLGetConnectAttr(self.dbc, attribute, ctypes.byref(value), 4, None)
        if rc not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO):
            fail(f"SQLGetConnectAttr({attribute}): {diagnostics(SQL_HANDLE_DBC, self.dbc)}")
        return value.value

    def set_text_attr(self, attribute, value):
        return odbc.SQLSetConnectAttr(self.dbc, attribute, value.encode(), SQL_NTS)

    def get_text_attr(self, attribute):
        value = ctypes.create_string_buffer(256)
        length = ctypes.c_int()
        if odbc.SQLGetConnectAttr(self.dbc, attribute, value, 256, ctypes.byref(length)) not in \
                (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO):
            fail(f"SQLGetConnectAttr({attribute}): {diagnostics(SQL_HANDLE_DBC, self.dbc)}")
        return value.value.decode()

    def info_text(self, info):
        value = ctypes.create_string_buffer(256)
        odbc.SQLGetInfo(self.dbc, info, value, 256, None)
        return value.value.decode()

    def info_number(self, info):
        value = ctypes.c_uint32()
        odbc.SQLGetInfo(self.dbc, info, ctypes.byref(value), 4, None)
        return value.value

    def end(self, completion):
        # The server may add a notice, such as "there is no transaction in progress".
        if odbc.SQLEndTran(SQL_HANDLE_DBC, self.dbc, completion) not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO):
            fail(f"SQLEndTran: {diagnostics(SQL_HANDLE_DBC, self.dbc)}")

    def scalar(self, sql):
        rc, records, value = self.execute(sql)
        if rc not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO):
            fail(f"{sql}: {records}")
        return value

    def execute_at_execution(self, sql, pieces):
        """Runs sql with its one parameter sent at execution, piece by piece."""
        stmt = SQLHANDLE()
        odbc.SQLAllocHandle(SQL_HANDLE_STMT, self.dbc, ctypes.byref(stmt))
        indicator = ctypes.c_ssize_t(SQL_DATA_AT_EXEC)
        odbc.SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0, None, 0,
                              ctypes.byref(indicator))
        token = ctypes.c_void_p()
        if odbc.SQLExecDirect(stmt, sql.encode(), SQL_NTS) != SQL_NEED_DATA or \
                odbc.SQLParamData(stmt, ctypes.byref(token)) != SQL_NEED_DATA:
            fail(f"{sql} asks for no value: {diagnostics(SQL_HANDLE_STMT, stmt)}")
        for piece in pieces:
            if odbc.SQLPutData(stmt, piece.encode(), len(piece)) != SQL_SUCCESS:
                fail(f"SQLPutData: {diagnostics(SQL_HANDLE_STMT, stmt)}")
        if odbc.SQLParamData(stmt, ctypes.byref(token)) not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO):
            fail(f"{sql}: {diagnostics(SQL_HANDLE_STMT, stmt)}")
        odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt)

    def execute(self, sql):
        """Runs sql; the return code, the diagnostics and the first column of the first row as text."""
        stmt = SQLHANDLE()
        odbc.SQLAllocHandle(SQL_HANDLE_STMT, self.dbc, ctypes.byref(stmt))
        rc = odbc.SQLExecDirect(stmt, sql.encode(), SQL_NTS)
        records = diagnostics(SQL_HANDLE_STMT, stmt)
        value = None
        if rc in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO) and odbc.SQLFetch(stmt) == SQL_SUCCESS:
            buffer = ctypes.create_string_buffer(256)
            indicator = ctypes.c_ssize_t()
            odbc.SQLGetData(stmt, 1, SQL_C_CHAR, buffer, 256, ctypes.byref(indicator))
            value = None if indicator.value == SQL_NULL_DATA else buffer.value.decode()
        odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt)
        return rc, records, value

    def native_sql(self, sql):
        """SQLNativeSql: the return code, the diagnostics and the text the driver would send."""
        out = ctypes.create_string_buffer(4096)
        length = ctypes.c_int()
        rc = odbc.SQLNativeSql(self.dbc, sql.encode(), SQL_NTS, out, 4096, ctypes.byref(length))
        return rc, diagnostics(SQL_HANDLE_DBC, self.dbc), out.value.decode()

    def close(self):
        odbc.SQLDisconnect(self.dbc)
        odbc.SQLFreeHandle(SQL_HANDLE_DBC, self.dbc)
        odbc.SQLFreeHandle(SQL_HANDLE_ENV, self.env)


def settings(label, **extra):
    """A connection string for the test server of scripts/testserver-up, its session marked by label."""
    base = {"DRIVER": "{Kestova}", "Server": os.environ["KESTOVA_TEST_HOST"], "Port": os.environ["KESTOVA_TEST_PORT"],
            "Database": "kestova", "UID": "md5_user", "PWD": os.environ["KESTOVA_TEST_PASSWORD"],
            "SSLMode": "disable", "Label": label}
    base.update(extra)
    return ";".join(f"{key}={value}" for key, value in base.items())


def session_messages(label):
    """The messages of label's latest session in the test server's log: the type and the fields of each."""
    for _ in range(100):
        with open(os.environ["KESTOVA_TEST_MESSAGE_LOG"]) as log:
            lines = [line.rstrip("\n").split("\t") for line in log]
        sessions = [f[0] for f in lines if len(f) > 1 and f[1] == "Startup" and f"client_label={label}" in f]
        if sessions:
            return [(f[1], f[2:]) for f in lines if len(f) > 1 and f[0] == sessions[-1]]
        time.sleep(0.05)
    fail("no session of this test in the server's log")
