#!/usr/bin/env bash
# A server error too long for a diagnostic's length, through both driver managers' C APIs.
source "$(dirname "$0")/odbc_env.sh" "$1" "$2"
if [ "$have_server" != 1 ]; then
  echo "long_diagnostic: skipped (no test server)"; exit 0
fi
use_unixodbc
timeout 120 /usr/bin/python3 "$(dirname "$0")/long_diagnostic.py"
use_iodbc
# Loaded by ctypes, iODBC is not one the driver can detect: it says its wide characters.
printf '[Driver]\nDriverManagerEncoding=UTF-32\n' > "$KESTOVAINI"
E2E_ODBC_LIBRARY=libiodbc.so.2 timeout 120 /usr/bin/python3 "$(dirname "$0")/long_diagnostic.py"
