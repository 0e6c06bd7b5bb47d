#!/usr/bin/env bash
# Runs the pyodbc parameter check with Debian's Python, the one that sees python3-pyodbc.
source "$(dirname "$0")/odbc_files.sh" "$1"
timeout 60 /usr/bin/python3 "$(dirname "$0")/pyodbc_params.py"
