"""The driver's connection through unixODBC's C API (ctypes): the unknown-key warning, failover,
the session statements of attribute changes, transactions, information and custom attributes,
and a value sent at execution in pieces."""
import hashlib
import os
import socket

from odbc_ctypes import (SQL_ATTR_ACCESS_MODE, SQL_ATTR_AUTOCOMMIT, SQL_ATTR_TXN_ISOLATION, SQL_COMMIT,
                         SQL_DBMS_NAME, SQL_ERROR, SQL_ROLLBACK, SQL_SUCCESS, SQL_SUCCESS_WITH_INFO,
                         SQL_TXN_ISOLATION_OPTION, Connection, fail, session_messages)
from odbc_ctypes import settings as test_server_settings


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


host = os.environ["KESTOVA_TEST_HOST"]
port = os.environ["KESTOVA_TEST_PORT"]
label = f"odbc-api-{os.getpid()}"


def settings(**extra):
    return test_server_settings(label, **extra)


def session_queries():
    """The simple queries of this label's latest session."""
    return [fields[0][len("query="):] for kind, fields in session_messages(label) if kind == "Query" and fields]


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
