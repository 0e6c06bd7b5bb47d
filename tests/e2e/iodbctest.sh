#!/usr/bin/env bash
# iODBC's iodbctest with the driver, through a data source and without one. iodbctest carries
# the driver manager inside itself, where the driver cannot detect it: the driver setting forces
# its 4-byte wide characters.
source "$(dirname "$0")/odbc_env.sh" "$1" "$2"
use_iodbc
printf '[Driver]\nDriverManagerEncoding=UTF-32\n' > "$KESTOVAINI"

for target in "DSN=Unreachable" "$dsnless_unreachable"; do
  out=$(timeout 30 iodbctest "$target" < /dev/null 2>&1 || true)
  grep -q '\[Kestova\]\[' <<< "$out" || { echo "iodbctest $target: no diagnostic of the driver: $out"; exit 1; }
done
if [ "$have_server" = 1 ]; then
  for target in "DSN=KestovaDSN" "$dsnless"; do
    out=$(timeout 30 iodbctest "$target" < /dev/null 2>&1 || true)
    grep -q "Driver: 09.00.0001 (kestovaodbcw.so)" <<< "$out" || { echo "iodbctest $target: $out"; exit 1; }
  done
fi
echo "iodbctest: ok"
