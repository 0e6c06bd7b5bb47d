#!/usr/bin/env bash
# The driver library exports the ODBC API and SQLGetPrivateProfileString, nothing else: in
# particular no PQ function of a client library linked into it.
set -euo pipefail
symbols=$(nm -D --defined-only "$1" | awk '{print $3}')
grep -q '^SQLGetInfoW$' <<< "$symbols" || { echo "SQLGetInfoW is not exported"; exit 1; }
grep -q '^SQLGetPrivateProfileString$' <<< "$symbols" || { echo "SQLGetPrivateProfileString is not exported"; exit 1; }
if stray=$(grep -v '^SQL' <<< "$symbols"); then
  echo "exported beyond the ODBC API:"; echo "$stray"; exit 1
fi
# the library does contain a PQ function, only hidden
grep -q PQmockBanner <<< "$(nm "$1")" || { echo "the PQ function is missing from the library"; exit 1; }
echo "exports: ok"
