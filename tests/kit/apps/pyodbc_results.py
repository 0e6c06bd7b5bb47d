"""pyodbc (through unixODBC) reads the mock's canned results: every type pyodbc knows, NULLs,
many rows, a long text, row counts and several results of one execution."""
import datetime
import decimal
import sys

import pyodbc

checks = 0


def expect(actual, wanted, what):
    global checks
    checks += 1
    if actual != wanted:
        sys.exit(f"{what}: got {actual!r}, wanted {wanted!r}")


TYPES = [
    ("c_char", str, "fixed     "),
    ("c_varchar", str, "Z\u00fcrich"),
    ("c_longvarchar", str, "a longer text"),
    ("c_wvarchar", str, "Gr\u00fc\u00dfe \u20ac"),
    ("c_varbinary", bytearray, bytearray(b"\x01\x02\xfe\xff")),
    ("c_bit", bool, True),
    ("c_tinyint", int, -12),
    ("c_smallint", int, -32768),
    ("c_integer", int, 2147483647),
    ("c_bigint", int, -9223372036854775808),
    ("c_numeric", decimal.Decimal, decimal.Decimal("-1234.567")),
    ("c_real", float, 1.5),
    ("c_double", float, -2.25),
    ("c_date", datetime.date, datetime.date(2026, 12, 17)),
    ("c_time", datetime.time, datetime.time(10, 20, 30)),
    ("c_timestamp", datetime.datetime, datetime.datetime(2026, 12, 17, 10, 20, 30, 123456)),
]

with pyodbc.connect("DSN=MockDSN", autocommit=True) as cnxn:
    cursor = cnxn.cursor()
    cursor.execute("SELECT TYPES")
    expect([(d[0], d[1]) for d in cursor.description], [(name, kind) for name, kind, _ in TYPES], "description")
    values, nulls = cursor.fetchall()
    for (name, _, wanted), value in zip(TYPES, values):
        expect(value, wanted, name)
    expect(list(nulls), [None] * len(TYPES), "row of NULLs")

    rows = cursor.execute("SELECT NUMBERS 2500").fetchall()
    expect(len(rows), 2500, "rows of SELECT NUMBERS")
    expect(tuple(rows[1233]), (1234, "row 1234", 1851.0), "row 1234")
    expect(rows[1239].name, None, "NULL name of row 1240")

    cursor.arraysize = 100
    cursor.execute("SELECT NUMBERS 250")
    blocks = []
    while block := cursor.fetchmany():
        blocks.append(len(block))
    expect(blocks, [100, 100, 50], "fetchmany blocks")

    text = cursor.execute("SELECT LONG 100000").fetchval()
    expect(len(text), 100000, "length of the long text")
    expect(text[-3:], "".join(chr(ord("a") + i % 26) for i in range(99997, 100000)), "end of the long text")

    expect(cursor.execute("UPDATE 7").rowcount, 7, "row count")
    cursor.execute("BATCH")
    expect(cursor.rowcount, 2, "first row count of BATCH")
    expect(cursor.nextset(), True, "rows of BATCH")
    expect([r.id for r in cursor.fetchall()], [1, 2, 3], "ids of BATCH")
    expect(cursor.nextset(), True, "last row count of BATCH")
    expect(cursor.rowcount, 4, "last row count of BATCH")
    expect(cursor.nextset(), False, "end of BATCH")

    try:
        cursor.execute("SELECT CONVERSIONS").fetchone()
        sys.exit("a value the driver cannot deliver was read")
    except pyodbc.Error as error:
        expect(error.args[0], "22008", "SQLSTATE of the undeliverable value")

print(f"pyodbc results: {checks} checks ok")
