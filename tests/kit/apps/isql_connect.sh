#!/usr/bin/env bash
# unixODBC's isql connects to the mock through a data source and without one.
source "$(dirname "$0")/odbc_files.sh" "$1"

out=$(timeout 30 isql -v MockDSN < /dev/null)
grep -q "Connected!" <<< "$out" || { echo "isql with a DSN: $out"; exit 1; }

# -k: the argument is a connection string for SQLDriverConnect
out=$(timeout 30 isql -v -k "DRIVER={KitMock};Database=d;Server=s" < /dev/null)
grep -q "Connected!" <<< "$out" || { echo "isql without a DSN: $out"; exit 1; }

if out=$(timeout 30 isql -v -k "DRIVER={KitMock};Server=s" < /dev/null 2>&1); then
  echo "isql connected without the required Database: $out"; exit 1
fi
grep -q '28000' <<< "$out" || { echo "missing Database: $out"; exit 1; }
echo "isql: ok"
