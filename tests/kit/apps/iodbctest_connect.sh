#!/usr/bin/env bash
# iODBC's iodbctest connects to the mock. It carries the driver manager inside itself, so the
# kit cannot see iODBC in the process: the kit setting forces UCS-4 wide characters.
source "$(dirname "$0")/odbc_files.sh" "$1"
unset ODBCSYSINI
export ODBCINI="$ini_dir/odbc.ini" ODBCINSTINI="$ini_dir/odbcinst.ini"
printf '[Driver]\nDriverManagerEncoding=UTF-32\n' > "$KITMOCKINI"

out=$(timeout 30 iodbctest "DSN=MockDSN" < /dev/null)
grep -q "Driver: 01.02.0003 (libkitmockodbc.so)" <<< "$out" || { echo "iodbctest with a DSN: $out"; exit 1; }

out=$(timeout 30 iodbctest "DRIVER=KitMock;Database=d;Server=s" < /dev/null)
grep -q "Driver: 01.02.0003" <<< "$out" || { echo "iodbctest without a DSN: $out"; exit 1; }
echo "iodbctest: ok"
