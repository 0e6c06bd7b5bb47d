"""pyodbc (through unixODBC) sends parameters of each Python type to the mock, which echoes what
arrived as "<SQL type>:<value as text>": one at a time, all in one statement, long values at
execution, and a parameter array with fast_executemany."""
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


def echo(cursor, *values):
    marks = ", ".join("?" for _ in values)
    return list(cursor.execute(f"SELECT {marks}", *values).fetchone())


CASES = [
    ("int", 42, "4:42"),
    ("big int", -2**40, "-5:-1099511627776"),
    ("float", -2.5, "8:-2.5"),
    ("non-ASCII str", "Z\u00fcrich \u20ac", "-9:Z\u00fcrich \u20ac"),
    ("bytes", b"\x00\x01\xab\xff", "-3:0001ABFF"),
    ("bool", True, "-7:1"),
    ("negative decimal with scale", decimal.Decimal("-12.340"), "2:-12.340"),
    ("date", datetime.date(2024, 2, 29), "91:2024-02-29"),
    ("time", datetime.time(13, 14, 15), "92:13:14:15"),
    ("datetime with microseconds", datetime.datetime(2024, 2, 29, 13, 14, 15, 123456), "93:2024-02-29 13:14:15.123456"),
    ("None", None, "12:NULL"),
]

# Values longer than the type info's column size go at execution, in pieces of that size (an
# odd number of bytes, so UTF-16 pieces split characters).
LONG_TEXT = "".join("a\u00e9\u20ac\U0001F600"[i % 4] for i in range(5000))
LONG_BYTES = bytes(range(256)) * 40
LONG_CASES = [
    ("long str", LONG_TEXT, "-10:" + LONG_TEXT),
    ("long bytes", LONG_BYTES, "-4:" + LONG_BYTES.hex().upper()),
]


def check_long_values(cursor):
    for what, value, wanted in LONG_CASES:
        expect(echo(cursor, value), [wanted], what)
    expect(echo(cursor, 7, LONG_TEXT, None, LONG_BYTES),
           ["4:7", "-10:" + LONG_TEXT, "12:NULL", "-4:" + LONG_BYTES.hex().upper()], "long values among others")


with pyodbc.connect("DSN=MockDSN", autocommit=True) as cnxn:
    cursor = cnxn.cursor()
    for what, value, wanted in CASES:
        expect(echo(cursor, value), [wanted], what)
    expect(echo(cursor, *[value for _, value, _ in CASES]), [wanted for _, _, wanted in CASES], "all in one statement")
    check_long_values(cursor)

    # pyodbc leaves rowcount at -1 after executemany, so the mock tells which sets went through.
    cursor.fast_executemany = True
    cursor.executemany("INSERT ?, ? FAIL SET 2", [(1, "one"), (2, "two"), (3, "Dr\u00e9i")])
    cursor.fast_executemany = False
    expect([row.set for row in cursor.execute("SELECT LAST SETS")], ["12:1, 12:one", "12:3, 12:Dr\u00e9i"],
           "sets of an array whose second set fails")

print(f"pyodbc parameters: {checks} checks ok")
