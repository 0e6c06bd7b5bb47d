#!/usr/bin/env bash
# pyodbc with the driver, run by Debian's Python, the one that sees python3-pyodbc.
source "$(dirname "$0")/odbc_env.sh" "$1" "$2"
use_unixodbc
export E2E_DSNLESS_UNREACHABLE="$dsnless_unreachable" E2E_DSNLESS="$dsnless" E2E_HAVE_SERVER=$have_server
timeout 60 /usr/bin/python3 "$(dirname "$0")/pyodbc_session.py"
if [ "$have_server" = 1 ]; then
  timeout 60 /usr/bin/python3 "$(dirname "$0")/pyodbc_executemany.py"
fi
