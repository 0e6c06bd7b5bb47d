"""One benchmark case through pyodbc, printing the same line as kestova-bench.

usage: bench_pyodbc.py CONNECTION-STRING fetch|insert ROWS
  fetch   the fetch table with fetchmany of 1,000 rows
  insert  ROWS rows into the emptied insert table with executemany (fast_executemany) of 1,000 rows
"""
import datetime
import decimal
import resource
import sys
import time

import pyodbc

BATCH = 1000


class Measurement:
    """Client CPU and wall time of the timed spans, summed."""

    def __init__(self):
        self.cpu = 0.0
        self.wall = 0.0

    @staticmethod
    def _cpu():
        usage = resource.getrusage(resource.RUSAGE_SELF)
        return usage.ru_utime + usage.ru_stime

    def __enter__(self):
        self._cpu_start = self._cpu()
        self._wall_start = time.monotonic()

    def __exit__(self, *exc):
        self.cpu += self._cpu() - self._cpu_start
        self.wall += time.monotonic() - self._wall_start

    def print(self, rows):
        per_row = self.cpu * 1e6 / rows if rows else 0.0
        peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        print(f"rows={rows} cpu_s={self.cpu:.3f} cpu_us_per_row={per_row:.3f} wall_s={self.wall:.3f} "
              f"peak_rss_kb={peak}")


def fetch(cursor, measurement):
    rows = 0
    with measurement:
        cursor.execute("SELECT i, b, d, n, v, t FROM bench_fetch")
        while True:
            batch = cursor.fetchmany(BATCH)
            if not batch:
                break
            rows += len(batch)
    return rows


def parameter_rows(first, count):
    start = datetime.datetime(2026, 1, 1)
    return [(g, g * 1000003, g / 4, decimal.Decimal(g % 1000000) / 100, f"row {g} of the benchmark",
             start + datetime.timedelta(seconds=g % 86400))
            for g in range(first + 1, first + count + 1)]


def insert(connection, cursor, rows, measurement):
    cursor.execute("TRUNCATE TABLE bench_insert")
    connection.commit()
    cursor.fast_executemany = True
    # PostgreSQL's driver describes a numeric parameter without its scale: name it for both.
    cursor.setinputsizes([None, None, None, (pyodbc.SQL_NUMERIC, 12, 2), None, None])
    sql = "INSERT INTO bench_insert (i, b, d, n, v, t) VALUES (?, ?, ?, ?, ?, ?)"
    for first in range(0, rows, BATCH):
        values = parameter_rows(first, min(BATCH, rows - first))
        with measurement:
            cursor.executemany(sql, values)
    with measurement:
        connection.commit()
    inserted = cursor.execute("SELECT COUNT(*) FROM bench_insert").fetchone()[0]
    connection.commit()
    if inserted != rows:
        raise RuntimeError(f"the insert table holds {inserted} rows, not {rows}")
    return inserted


def main():
    if len(sys.argv) != 4 or sys.argv[2] not in ("fetch", "insert"):
        print(__doc__, file=sys.stderr)
        return 2
    connection_string, mode, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])
    connection = pyodbc.connect(connection_string, autocommit=False)
    cursor = connection.cursor()
    measurement = Measurement()
    handled = fetch(cursor, measurement) if mode == "fetch" else insert(connection, cursor, rows, measurement)
    connection.close()
    measurement.print(handled)
    return 0


if __name__ == "__main__":
    sys.exit(main())
