#!/usr/bin/env bash
# The driver library exports the ODBC API and its own odbc.ini reader, nothing else: the client
# library's PQ functions and every C++ symbol stay inside.
set -euo pipefail
symbols=$(nm -D --defined-only "$1" | awk '{print $3}')
for wanted in SQLAllocHandle SQLDriverConnectW SQLGetInfoW SQLGetPrivateProfileString; do
  grep -qx "$wanted" <<< "$symbols" || { echo "$wanted is not exported"; exit 1; }
done
if stray=$(grep -v '^SQL' <<< "$symbols"); then
  echo "exported beyond the ODBC API:"; echo "$stray"; exit 1
fi
echo "exports: ok"
