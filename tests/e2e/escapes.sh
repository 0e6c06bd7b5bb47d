#!/usr/bin/env bash
# Escape clauses and scalar functions through unixODBC's C API, against the test server.
source "$(dirname "$0")/odbc_env.sh" "$1" "$2"
use_unixodbc
if [ "$have_server" != 1 ]; then
  echo "escapes: skipped (no test server)"; exit 0
fi
timeout 120 /usr/bin/python3 "$(dirname "$0")/escapes.py"
