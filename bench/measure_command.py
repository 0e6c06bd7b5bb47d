"""Runs a command and prints the same line as kestova-bench for it: the command's own CPU
(user + system, its children included), wall time and peak resident size.

usage: measure_command.py ROWS COMMAND [ARGUMENT ...]
"""
import resource
import subprocess
import sys
import time


def main():
    if len(sys.argv) < 3 or not sys.argv[1].isdigit():
        sys.exit(__doc__)
    rows = int(sys.argv[1])
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run(sys.argv[2:], check=True, stdout=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    per_row = cpu * 1e6 / rows if rows else 0.0
    print(f"rows={rows} cpu_s={cpu:.3f} cpu_us_per_row={per_row:.3f} wall_s={wall:.3f} "
          f"peak_rss_kb={after.ru_maxrss}")


if __name__ == "__main__":
    main()
