#!/usr/bin/env bash
# A server error too long for a diagnostic's length, through both driver managers' C APIs, with
# the driver's logs (warnings and worse) in a folder of each run.
source "$(dirname "$0")/odbc_env.sh" "$1" "$2"
if [ "$have_server" != 1 ]; then
  echo "long_diagnostic: skipped (no test server)"; exit 0
fi
export E2E_LOG_DIR
use_unixodbc
E2E_LOG_DIR="$ini_dir/unixodbc-logs"
mkdir "$E2E_LOG_DIR"
printf '[Driver]\nLogLevel=3\nLogPath=%s\n' "$E2E_LOG_DIR" > "$KESTOVAINI"
timeout 120 /usr/bin/python3 "$(dirname "$0")/long_diagnostic.py"
use_iodbc
E2E_LOG_DIR="$ini_dir/iodbc-logs"
mkdir "$E2E_LOG_DIR"
# Loaded by ctypes, iODBC is not one the driver can detect: it says its wide characters.
printf '[Driver]\nDriverManagerEncoding=UTF-32\nLogLevel=3\nLogPath=%s\n' "$E2E_LOG_DIR" > "$KESTOVAINI"
E2E_ODBC_LIBRARY=libiodbc.so.2 timeout 120 /usr/bin/python3 "$(dirname "$0")/long_diagnostic.py"
