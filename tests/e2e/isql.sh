#!/usr/bin/env bash
# unixODBC's isql with the driver, through a data source and without one, and iusql (the wide
# API) running a query.
source "$(dirname "$0")/odbc_env.sh" "$1" "$2"
use_unixodbc

# The driver loads and answers for itself, whether or not a server listens.
for target in "Unreachable" "-k $dsnless_unreachable"; do
  # shellcheck disable=SC2086
  if out=$(timeout 30 isql -v $target < /dev/null 2>&1); then
    echo "isql connected to a port nothing listens on: $out"; exit 1
  fi
  grep -q '\[Kestova\]\[' <<< "$out" || { echo "isql $target: no diagnostic of the driver: $out"; exit 1; }
done
if [ "$have_server" = 1 ]; then
  for target in "KestovaDSN" "-k $dsnless"; do
    # shellcheck disable=SC2086
    out=$(timeout 30 isql -v $target < /dev/null 2>&1) || { echo "isql $target: $out"; exit 1; }
    grep -q "Connected!" <<< "$out" || { echo "isql $target: $out"; exit 1; }
  done
  # the same query through the narrow and the wide API, with a text beyond ASCII (iusql copies a
  # text onto itself, which the sanitizer preloaded in that build would stop in its string checks)
  for tool in isql iusql; do
    out=$(printf "SELECT 'h\xc3\xa9llo' AS greeting, 42 AS answer\n" |
      ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}replace_str=0 timeout 30 $tool -v -b KestovaDSN 2>&1) ||
      { echo "$tool query: $out"; exit 1; }
    grep -Eq '\| héllo +\| 42 ' <<< "$out" || { echo "$tool query: $out"; exit 1; }
  done
  # the data source's entry is read, and a wrong password there is the server's refusal
  sed -i 's/^PWD = .*/PWD = not-the-password/' "$ini_dir/odbc.ini"
  if out=$(timeout 30 isql -v KestovaDSN < /dev/null 2>&1); then
    echo "isql connected with a wrong password: $out"; exit 1
  fi
  grep -q '28000' <<< "$out" || { echo "isql with a wrong password: $out"; exit 1; }
fi
echo "isql: ok"
