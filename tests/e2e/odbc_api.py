"""The driver's connection through unixODBC's C API (ctypes): the unknown-key warning, failover,
the session statements of attribute changes, transactions, information and custom attributes,
and a value sent at execution in pieces."""
import ctypes
import hashlib
import os
import socket
import sys
import time

odbc = ctypes.CDLL("libodbc.so.2")
SQLHANDLE = ctypes.c_void_p
SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT = 1, 2, 3
SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_ERROR = 0, 1, -1
SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3 = 200, 3
SQL_ATTR_AUTOCOMMIT, SQL_ATTR_TXN_ISOLATION, SQL_ATTR_ACCESS_MODE = 102, 108, 101
SQL_COMMIT, SQL_ROLLBACK = 0, 1
SQL_DBMS_NAME, SQL_TXN_ISOLATION_OPTION = 17, 72
SQL_NTS = -3
SQL_C_CHAR = 1
SQL_PARAM_INPUT, SQL_LONGVARCHAR, SQL_DATA_AT_EXEC, SQL_NEED_DATA = 1, -1, -2, 99
odbc.SQLBindParameter.argtypes = [SQLHANDLE, ctypes.c_ushort, ctypes.c_short, ctypes.c_short, ctypes.c_short,
                                  ctypes.c_size_t, ctypes.c_short, ctypes.c_void_p, ctypes.c_ssize_t,
                                  ctypes.POINTER(ctypes.c_ssize_t)]
odbc.SQLPutData.argtypes = [SQLHANDLE, ctypes.c_char_p, ctypes.c_ssize_t]
odbc.SQLParamData.argtypes = [SQLHANDLE, ctypes.POINTER(ctypes.c_void_p)]


def fail(what):
    sys.exit(f"odbc_api: {what}")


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
        records.append((state.value.decode(), text.value.decode()))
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
        stmt = SQLHANDLE()
        odbc.SQLAllocHandle(SQL_HANDLE_STMT, self.dbc, ctypes.byref(stmt))
        if odbc.SQLExecDirect(stmt, sql.encode(), SQL_NTS) not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO):
            fail(f"{sql}: {diagnostics(SQL_HANDLE_STMT, stmt)}")
        value = None
        if odbc.SQLFetch(stmt) == SQL_SUCCESS:
            buffer = ctypes.create_string_buffer(256)
            odbc.SQLGetData(stmt, 1, SQL_C_CHAR, buffer, 256, None)
            value = buffer.value.decode()
        odbc.SQLFreeHandle(SQL_HANDLE_STMT, stmt)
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

    def close(self):
        odbc.SQLDisconnect(self.dbc)
        odbc.SQLFreeHandle(SQL_HANDLE_DBC, self.dbc)
        odbc.SQLFreeHandle(SQL_HANDLE_ENV, self.env)


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


host = os.environ["KESTOVA_TEST_HOST"]
port = os.environ["KESTOVA_TEST_PORT"]
password = os.environ["KESTOVA_TEST_PASSWORD"]
label = f"odbc-api-{os.getpid()}"


def settings(**extra):
    base = {"DRIVER": "{Kestova}", "Server": host, "Port": port, "Database": "kestova", "UID": "md5_user",
            "PWD": password, "SSLMode": "disable", "Label": label}
    base.update(extra)
    return ";".join(f"{key}={value}" for key, value in base.items())


def session_queries():
    """The simple queries of this label's latest session, read from the test server's message log."""
    for _ in range(100):
        with open(os.environ["KESTOVA_TEST_MESSAGE_LOG"]) as log:
            lines = [line.rstrip("\n").split("\t") for line in log]
        sessions = [f[0] for f in lines if len(f) > 1 and f[1] == "Startup" and f"client_label={label}" in f]
        if sessions:
            return [f[2][len("query="):] for f in lines
                    if len(f) > 2 and f[0] == sessions[-1] and f[1] == "Query"]
        time.sleep(0.05)
    fail("no session of this test in the server's log")


# An unknown key draws 01S00 and the connection goes ahead.
conn = Connection()
rc, records = conn.connect(settings(Foo="bar"))
if rc != SQL_SUCCESS_WITH_INFO or not any(
        state == "01S00" and text.endswith("Invalid connection string attribute: Foo") for state, text in records):
    fail(f"unknown key: rc {rc}, {records}")
if conn.info_text(SQL_DBMS_NAME) != "Kestova Database" or conn.info_number(SQL_TXN_ISOLATION_OPTION) != 0xA:
    fail("SQLGetInfo answers")

# Attribute changes send their statements.
before = len(session_queries())
for attribute, value in ((SQL_ATTR_AUTOCOMMIT, 0), (SQL_ATTR_TXN_ISOLATION, 8), (SQL_ATTR_ACCESS_MODE, 1),
                         (SQL_ATTR_ACCESS_MODE, 0)):
    if conn.set_attr(attribute, value)[0] != SQL_SUCCESS:
        fail(f"SQLSetConnectAttr({attribute}, {value})")
sent = session_queries()[before:]
wanted = ["set session autocommit to off",
          "set session characteristics as transaction isolation level serializable",
          "set session characteristics as transaction read only",
          "set session characteristics as transaction read write"]
if sent != wanted:
    fail(f"statements of attribute changes: {sent}")

# Commit keeps and rollback drops the transaction's work.
conn.scalar("create temporary table odbc_api_kept (n int)")
conn.end(SQL_COMMIT)
conn.scalar("insert into odbc_api_kept values (1)")
conn.end(SQL_ROLLBACK)
conn.scalar("insert into odbc_api_kept values (2)")
conn.end(SQL_COMMIT)
conn.end(SQL_ROLLBACK)
if conn.scalar("select count(*) || ':' || max(n) from odbc_api_kept") != "1:2":
    fail("commit and rollback")

# A long value sent at execution arrives whole.
pieces = [letter * 10000 for letter in "abc"]
conn.scalar("create temporary table odbc_api_long (t varchar(40000))")
conn.execute_at_execution("insert into odbc_api_long values (?)", pieces)
if conn.scalar("select length(t) || ':' || md5(t) from odbc_api_long") != \
        f"30000:{hashlib.md5(''.join(pieces).encode()).hexdigest()}":
    fail("value sent at execution")

# Custom attributes: 12004 takes any non-zero value as 1; 12017 keeps the driver's own name.
if conn.set_attr(12004, 5)[0] != SQL_SUCCESS or conn.get_attr(12004) != 1:
    fail("attribute 12004")
conn.set_text_attr(12017, "other")
if conn.get_text_attr(12017) != "kestovaodbc":
    fail(f"attribute 12017 changed to {conn.get_text_attr(12017)!r}")
conn.close()

# A primary that does not answer moves on to the backup node; one that refuses the login does not.
dead = closed_port()
conn = Connection()
rc, records = conn.connect(settings(Port=dead, BackupServerNode=f"127.0.0.1:{dead},{host}:{port}"))
if rc not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO) or conn.scalar("select 42") != "42":
    fail(f"failover: rc {rc}, {records}")
conn.close()
conn = Connection()
rc, records = conn.connect(settings(PWD="not-the-password", BackupServerNode=f"{host}:{port}"))
if rc != SQL_ERROR or not any(state == "28000" for state, _ in records):
    fail(f"a rejected login: rc {rc}, {records}")
conn.close()
print("odbc_api: ok")
