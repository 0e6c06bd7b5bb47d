#!/usr/bin/env bash
# iODBC's iodbctest with the driver, through a data source and without one. iodbctest carries
# the driver manager inside itself, where the driver cannot find it: the driver learns its 4-byte
# wide characters from the connection string, and results and errors read as they should.
source "$(dirname "$0")/odbc_env.sh" "$1" "$2"
use_iodbc

# Runs iodbctest on a target with the session on its input; fails unless every pattern shows.
expect_output() {
  local target=$1 session=$2
  shift 2
  out=$(printf "$session" | timeout 30 iodbctest "$target" 2>&1 || true)
  for pattern in "$@"; do
    grep -q "$pattern" <<< "$out" || { echo "iodbctest $target: no \"$pattern\": $out"; exit 1; }
  done
}

for target in "DSN=Unreachable" "$dsnless_unreachable"; do
  expect_output "$target" "" '\[Kestova\]\[.*Could not connect to the server' 'SQLSTATE=08001'
done
if [ "$have_server" = 1 ]; then
  for target in "DSN=KestovaDSN" "$dsnless"; do
    expect_output "$target" "SELECT 6 * 7 AS answer, 'readable' AS word\nSELECT nosuch FROM nowhere\nquit\n" \
      "Driver: 09.00.0001 (kestovaodbcw.so)" "^42 *|readable" \
      '\[Kestova\]\[.*relation "nowhere" does not exist.*SQLSTATE=42P01'
  done
fi
echo "iodbctest: ok"
