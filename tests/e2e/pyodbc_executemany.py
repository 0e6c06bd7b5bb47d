"""pyodbc's executemany, plain (one execution per row) and fast (one parameter array), with rows
the server rejects: a rejected row is an error the application sees, never a silent loss."""
import sys

import pyodbc


def expect(actual, wanted, what):
    if actual != wanted:
        sys.exit(f"{what}: got {actual!r}, wanted {wanted!r}")


def stored(cursor):
    return [row[0] for row in cursor.execute("SELECT id FROM e2e_rejected ORDER BY id")]


with pyodbc.connect("DSN=KestovaDSN", timeout=20, autocommit=True) as cnxn:
    cursor = cnxn.cursor()
    cursor.execute("CREATE TEMP TABLE e2e_rejected (id INTEGER PRIMARY KEY, word VARCHAR(4) NOT NULL)")
    insert = "INSERT INTO e2e_rejected (id, word) VALUES (?, ?)"

    # Plain: the rejected row raises with the server's reason; the rows before it stay.
    cursor.fast_executemany = False
    try:
        cursor.executemany(insert, [(1, "a"), (2, "b"), (1, "dup"), (3, "c")])
        sys.exit("plain executemany: a duplicate key raised nothing")
    except pyodbc.IntegrityError as error:
        expect(error.args[0], "23505", "plain executemany: SQLSTATE of the duplicate key")
    expect(stored(cursor), [1, 2], "plain executemany: rows stored before the rejected one")

    # Fast, every row rejected: the execution fails.
    cursor.fast_executemany = True
    try:
        cursor.executemany(insert, [(1, "x"), (2, "y")])
        sys.exit("fast executemany: rows that were all rejected raised nothing")
    except pyodbc.Error as error:
        expect("rejected" in str(error) or "duplicate" in str(error), True, f"fast executemany: {error}")
    # Fast, a value too long: the parameter is described with its column's size, so pyodbc may
    # refuse the value itself (its own right-truncation error) before the server answers 22001.
    # Either way an error is raised and nothing is stored, whole or cut short.
    try:
        cursor.executemany(insert, [(4, "toolong")])
        sys.exit("fast executemany: a value too long raised nothing")
    except pyodbc.DataError as error:
        expect(error.args[0], "22001", "fast executemany: SQLSTATE of a value too long")
    except pyodbc.Error as error:
        expect(error.args[-1] == "HY000" and "right truncation" in str(error.args[0]), True,
               f"fast executemany: a value too long: {error}")
    expect(stored(cursor), [1, 2], "fast executemany: rows stored after a value too long")
    # Fast, some rows rejected: the others are stored. The execution answers SQL_SUCCESS_WITH_INFO
    # with a record per rejected row, which pyodbc does not read after an executemany.
    cursor.executemany(insert, [(5, "e"), (2, "dup"), (6, "f")])
    expect(stored(cursor), [1, 2, 5, 6], "fast executemany: rows stored around the rejected one")
print("pyodbc executemany: ok")
