"""ODBC escape clauses and every scalar function the driver advertises, through unixODBC against the
test server: what SQLNativeSql answers, and what the statement returns when it runs."""
import math
import os
import re

from odbc_ctypes import SQL_ERROR, SQL_SUCCESS, Connection, fail, session_messages, settings

TS = "{ts '2020-01-31 13:45:56'}"  # a Friday
TS_NATIVE = "  '2020-01-31 13:45:56'::timestamp  "
CLOCK_DATE = re.compile(r"\d{4}-\d\d-\d\d")
CLOCK_TIME = re.compile(r"\d\d:\d\d:\d\d(\.\d+)?([+-]\d\d(:\d\d)?)?")
CLOCK_TIMESTAMP = re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d+)?([+-]\d\d(:\d\d)?)?")

# Whole statements: the text, what the driver sends for it, and the first value it returns.
STATEMENTS = [
    ("SELECT {d '2020-01-31'}", "SELECT   '2020-01-31'::date  ", "2020-01-31"),
    ("SELECT {t '23:59:58'}", "SELECT   '23:59:58'::time  ", "23:59:58"),
    ("SELECT {ts '2020-01-31 23:59:58'}", "SELECT   '2020-01-31 23:59:58'::timestamp  ", "2020-01-31 23:59:58"),
    ("SELECT {INTERVAL '1' DAY} + {d '2020-01-31'}", "SELECT   INTERVAL '1' DAY  +   '2020-01-31'::date  ",
     "2020-02-01 00:00:00"),
    ("SELECT a.n FROM {oj (SELECT 1 AS n) a LEFT OUTER JOIN (SELECT 2 AS n) b ON a.n = b.n}",
     "SELECT a.n FROM   (SELECT 1 AS n) a LEFT OUTER JOIN (SELECT 2 AS n) b ON a.n = b.n  ", "1"),
    # A LIKE escape character, after a keyword that ends in E and a string that ends in a backslash.
    ("SELECT {fn UCASE('y')} WHERE 'x\\' LIKE'x\\' {escape '#'}",
     "SELECT   upper ('y')  WHERE 'x\\' LIKE'x\\'   escape '#'  ", "Y"),
    # A "$" inside a name opens no dollar quote.
    ("SELECT {fn UCASE(a$b)} FROM (SELECT 'x' AS a$b) t", "SELECT   upper (a$b)  FROM (SELECT 'x' AS a$b) t", "X"),
    # A column named like a function keeps its name.
    ("SELECT {fn ABS(database)} FROM (SELECT -3 AS database) t",
     "SELECT   ABS(database)  FROM (SELECT -3 AS database) t", "3"),
    # Only CONVERT's own comma becomes AS.
    ("SELECT {fn CONVERT(COALESCE(NULL, 7), SQL_VARCHAR)}", "SELECT   cast (COALESCE(NULL, 7) as VARCHAR )  ", "7"),
    ("SELECT {fn CONVERT('42', SQL_INTEGER)} + 1", "SELECT   cast ('42' as INTEGER )  + 1", "43"),
    ("SELECT {fn CONVERT(2.5, SQL_DOUBLE)}", "SELECT   cast (2.5 as DOUBLE PRECISION )  ", 2.5),
    ("SELECT 'a' || {fn SPACE(3)} || 'b'", "SELECT 'a' ||   repeat (' ', 3)  || 'b'", "a   b"),
    ("SELECT {fn LOG({fn EXP(2)})}", "SELECT   ln (  EXP(2)  )  ", 2.0),
    ("SELECT {fn DEGREES({fn PI()})}", "SELECT   DEGREES(  PI()  )  ", 180.0),
    ("SELECT {fn HOUR({t '10:20:30'})}", "SELECT   HOUR(  '10:20:30'::time  )  ", "10"),
]

# Scalar functions, each run as SELECT {fn <call>}: the call, the server's call, the value.
# Every function of SQL_STRING_FUNCTIONS, SQL_NUMERIC_FUNCTIONS, SQL_TIMEDATE_FUNCTIONS and
# SQL_SYSTEM_FUNCTIONS is here.
FUNCTIONS = [
    ("ASCII('A')", "ASCII('A')", "65"),
    ("CHAR(66)", "chr (66)", "B"),
    ("CHAR_LENGTH('abc')", "CHAR_LENGTH('abc')", "3"),
    ("CONCAT('ab', 'cd')", "CONCAT('ab', 'cd')", "abcd"),
    ("INSERT('abcdef', 2, 3, 'XY')", "INSERT('abcdef', 2, 3, 'XY')", "aXYef"),
    ("LCASE('AbC')", "lower ('AbC')", "abc"),
    ("LEFT('abcdef', 2)", "LEFT('abcdef', 2)", "ab"),
    ("LENGTH('abc')", "LENGTH('abc')", "3"),
    ("LTRIM('  ab')", "LTRIM('  ab')", "ab"),
    ("POSITION('c' IN 'abc')", "POSITION('c' IN 'abc')", "3"),
    ("REPEAT('ab', 3)", "REPEAT('ab', 3)", "ababab"),
    ("REPLACE('abcb', 'b', 'x')", "REPLACE('abcb', 'b', 'x')", "axcx"),
    ("RIGHT('abcdef', 2)", "RIGHT('abcdef', 2)", "ef"),
    ("RTRIM('ab  ')", "RTRIM('ab  ')", "ab"),
    ("SPACE(2)", "repeat (' ', 2)", "  "),
    ("SUBSTRING('abcdef', 2, 3)", "SUBSTRING('abcdef', 2, 3)", "bcd"),
    ("UCASE('AbC')", "upper ('AbC')", "ABC"),
    ("ABS(-2)", "ABS(-2)", "2"),
    ("ACOS(1)", "ACOS(1)", 0.0),
    ("ASIN(1)", "ASIN(1)", math.pi / 2),
    ("ATAN(1)", "ATAN(1)", math.pi / 4),
    ("ATAN2(1, 1)", "ATAN2(1, 1)", math.pi / 4),
    ("CEILING(1.2)", "CEILING(1.2)", "2"),
    ("COS(0)", "COS(0)", 1.0),
    ("COT(1)", "COT(1)", 1 / math.tan(1)),
    ("EXP(1)", "EXP(1)", math.e),
    ("FLOOR(1.8)", "FLOOR(1.8)", "1"),
    ("LOG(100)", "ln (100)", math.log(100)),
    ("MOD(7, 3)", "MOD(7, 3)", "1"),
    ("SIGN(-3)", "SIGN(-3)", -1.0),
    ("SIN(0)", "SIN(0)", 0.0),
    ("SQRT(16)", "SQRT(16)", 4.0),
    ("TAN(0)", "TAN(0)", 0.0),
    ("PI()", "PI()", math.pi),
    ("DEGREES(0)", "DEGREES(0)", 0.0),
    ("POWER(2, 10)", "POWER(2, 10)", 1024.0),
    ("RADIANS(180)", "RADIANS(180)", math.pi),
    ("ROUND(2.567, 2)", "ROUND(2.567, 2)", "2.57"),
    ("TRUNCATE(2.567, 2)", "trunc (2.567, 2)", "2.56"),
    ("NOW()", "NOW()", CLOCK_TIMESTAMP),
    ("CURDATE()", "current_date ()", CLOCK_DATE),
    ("CURTIME()", "current_time ()", CLOCK_TIME),
    ("CURRENT_DATE()", "CURRENT_DATE()", CLOCK_DATE),
    ("CURRENT_TIME()", "CURRENT_TIME()", CLOCK_TIME),
    ("CURRENT_TIMESTAMP()", "CURRENT_TIMESTAMP()", CLOCK_TIMESTAMP),
    (f"DAYOFMONTH({TS})", f"DAYOFMONTH({TS_NATIVE})", "31"),
    (f"DAYOFWEEK({TS})", f"DAYOFWEEK({TS_NATIVE})", "6"),
    (f"DAYOFYEAR({TS})", f"DAYOFYEAR({TS_NATIVE})", "31"),
    (f"MONTH({TS})", f"MONTH({TS_NATIVE})", "1"),
    (f"QUARTER({TS})", f"QUARTER({TS_NATIVE})", "1"),
    (f"WEEK({TS})", f"WEEK({TS_NATIVE})", "5"),
    (f"YEAR({TS})", f"YEAR({TS_NATIVE})", "2020"),
    (f"HOUR({TS})", f"HOUR({TS_NATIVE})", "13"),
    (f"MINUTE({TS})", f"MINUTE({TS_NATIVE})", "45"),
    (f"SECOND({TS})", f"SECOND({TS_NATIVE})", "56"),
    (f"EXTRACT(YEAR FROM {TS})", f"EXTRACT(YEAR FROM {TS_NATIVE})", "2020"),
    ("DATABASE()", "dbname ()", "kestova"),
    ("USER()", "USER()", "md5_user"),
    ("IFNULL(NULL, 'x')", "IFNULL(NULL, 'x')", "x"),
    ("IFNULL(5, 0)", "IFNULL(5, 0)", "5"),
]

# TIMESTAMPADD and TIMESTAMPDIFF with every interval: the amount added to 2020-01-31 10:00:00 and
# the sum, and the stamp that lies 5 of the interval (5,000,000 for billionths) after 2020-01-01.
INTERVALS = [
    ("FRAC_SECOND", 5000000, "2020-01-31 10:00:00.005000", "2020-01-01 00:00:00.005", "5000000"),
    ("SECOND", 5, "2020-01-31 10:00:05", "2020-01-01 00:00:05", "5"),
    ("MINUTE", 5, "2020-01-31 10:05:00", "2020-01-01 00:05:00", "5"),
    ("HOUR", 5, "2020-01-31 15:00:00", "2020-01-01 05:00:00", "5"),
    ("DAY", 5, "2020-02-05 10:00:00", "2020-01-06 00:00:00", "5"),
    ("WEEK", 5, "2020-03-06 10:00:00", "2020-02-05 00:00:00", "5"),
    ("MONTH", 5, "2020-06-30 10:00:00", "2020-06-01 00:00:00", "5"),
    ("QUARTER", 5, "2021-04-30 10:00:00", "2021-04-01 00:00:00", "5"),
    ("YEAR", 5, "2025-01-31 10:00:00", "2025-01-01 00:00:00", "5"),
]
for unit, amount, sum_, later, count in INTERVALS:
    FUNCTIONS.append((f"TIMESTAMPADD(SQL_TSI_{unit}, {amount}, {{ts '2020-01-31 10:00:00'}})",
                      f"TIMESTAMPADD(SQL_TSI_{unit}, {amount},   '2020-01-31 10:00:00'::timestamp  )", sum_))
    FUNCTIONS.append((f"TIMESTAMPDIFF(SQL_TSI_{unit}, {{ts '2020-01-01 00:00:00'}}, {{ts '{later}'}})",
                      f"TIMESTAMPDIFF(SQL_TSI_{unit},   '2020-01-01 00:00:00'::timestamp  ,   '{later}'::timestamp  )",
                      count))
STATEMENTS += [(f"SELECT {{fn {call}}}", f"SELECT   {native}  ", value) for call, native, value in FUNCTIONS]


def matches(value, expected):
    if value is None:
        return False
    if isinstance(expected, float):
        return math.isclose(float(value), expected, abs_tol=1e-9)
    if isinstance(expected, re.Pattern):
        return expected.fullmatch(value) is not None
    return value == expected


label = f"escapes-{os.getpid()}"
conn = Connection()
rc, records = conn.connect(settings(label))
if rc != SQL_SUCCESS:
    fail(f"connect: rc {rc}, {records}")

faults = []
for sql, native, expected in STATEMENTS:
    rc, records, sent = conn.native_sql(sql)
    if rc != SQL_SUCCESS or sent != native:
        faults.append(f"SQLNativeSql({sql!r}) gave {sent!r} (rc {rc}, {records}), not {native!r}")
    rc, records, value = conn.execute(sql)
    if not matches(value, expected):
        faults.append(f"{sql!r} returned {value!r} (rc {rc}, {records}), not {expected!r}")

# A procedure call with a return value is refused before anything reaches the server.
before = len(session_messages(label))
for call in (conn.native_sql, conn.execute):
    rc, records = call("{?= call f(1)}")[:2]
    if rc != SQL_ERROR or [state for state, _ in records] != ["HYC00"]:
        faults.append(f"{call.__name__} of a call with a return value: rc {rc}, {records}")
conn.scalar("SELECT 'after the refused calls'")
sent = [fields for _, fields in session_messages(label)[before:]]
if any("call f" in field for fields in sent for field in fields):
    faults.append(f"a refused call reached the server: {sent}")
conn.close()

if faults:
    fail("\n".join(faults))
print(f"escapes: ok, {len(STATEMENTS)} statements")
