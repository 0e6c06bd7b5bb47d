#!/usr/bin/env bash
# A data source is read from the file the driver manager found it in, with the user's and the
# system's odbc.ini apart: the user's file first, then the system's, neither hiding the other.
# Through isql and the C APIs of unixODBC and iODBC, iODBC's iodbctest, and the driver alone.
source "$(dirname "$0")/odbc_env.sh" "$1" "$2"
here=$(dirname "$0")
export E2E_HAVE_SERVER=$have_server

# The test server's entry (a port nothing listens on without one) under another name.
entry() { printf '[%s]\n' "$1"; sed -n '/^\[KestovaDSN\]/,$p' "$ini_dir/odbc.ini" | tail -n +2; }
# unixODBC's system folders: odbcinst.ini with the driver, and odbc.ini
system=$ini_dir/system unrelated=$ini_dir/unrelated
mkdir "$system" "$unrelated" "$ini_dir/elsewhere"
cp "$ini_dir/odbcinst.ini" "$system/" && cp "$ini_dir/odbcinst.ini" "$unrelated/"
entry SystemDSN > "$system/odbc.ini"
printf '[Other]\nDriver = Kestova\n' > "$unrelated/odbc.ini"
user_empty=$ini_dir/user_empty.ini user_dsn=$ini_dir/user_dsn.ini
: > "$user_empty"
entry UserDSN > "$user_dsn"

isql_finds() {
  local out
  out=$(timeout 30 isql -v "$1" < /dev/null 2>&1) || true
  if [ "$have_server" = 1 ]; then
    grep -q "Connected!" <<< "$out" && return
  else
    grep -q '^\[08001\].*\[Kestova\]' <<< "$out" && return
  fi
  echo "isql $1 (ODBCINI=${ODBCINI:-unset} ODBCSYSINI=$ODBCSYSINI HOME=$HOME): $out"; exit 1
}
connects() { timeout 60 /usr/bin/python3 "$here/data_source_files.py" "$@"; }

# unixODBC
unset ODBCINSTINI SYSODBCINI
export ODBCINI=$user_empty ODBCSYSINI=$system
isql_finds SystemDSN
E2E_ODBC_LIBRARY=libodbc.so.2 connects SystemDSN found
export ODBCINI=$user_dsn ODBCSYSINI=$unrelated
isql_finds UserDSN
E2E_ODBC_LIBRARY=libodbc.so.2 connects UserDSN found

# unixODBC's user file is ~/.odbc.ini of the password database's home, not of $HOME: shown in a
# mount namespace of its own whose /etc/passwd gives this user a home in the test's folder.
pw_home=$ini_dir/pwhome
mkdir "$pw_home"
entry UserDSN > "$pw_home/.odbc.ini"
awk -F: -v OFS=: -v uid="$(id -u)" -v home="$pw_home" '$3 == uid { $6 = home } 1' /etc/passwd > "$ini_dir/passwd"
in_namespace() {
  unshare --mount --propagation private bash -c 'mount --bind "$1" /etc/passwd && shift && "$@"' _ \
    "$ini_dir/passwd" "$@"
}
if [ "$(id -u)" = 0 ] && [ "$(in_namespace getent passwd 0 2>/dev/null | cut -d: -f6)" = "$pw_home" ]; then
  export -f isql_finds
  export have_server
  unset ODBCINI
  HOME=$ini_dir/elsewhere ODBCSYSINI=$unrelated in_namespace bash -c 'isql_finds UserDSN'
else
  echo "user's file of the password database's home: skipped (needs root and a mount namespace)"
fi

# iODBC: the user's file in ODBCINI, the system's in SYSODBCINI. With iODBC's library in the
# process, in the global scope or loaded by a module, its installer library reads them; with
# iODBC inside iodbctest, the driver does.
unset ODBCSYSINI
export ODBCINSTINI=$ini_dir/odbcinst.ini
for global in 1 ""; do
  ODBCINI=$user_empty SYSODBCINI=$system/odbc.ini E2E_ODBC_GLOBAL=$global E2E_ODBC_LIBRARY=libiodbc.so.2 \
    connects SystemDSN found
  ODBCINI=$user_dsn SYSODBCINI=$unrelated/odbc.ini E2E_ODBC_GLOBAL=$global E2E_ODBC_LIBRARY=libiodbc.so.2 \
    connects UserDSN found
done
if [ "$have_server" = 1 ]; then pattern="Driver: 09.00.0001"; else pattern="SQLSTATE=08001"; fi
out=$(ODBCINI=$user_empty SYSODBCINI=$system/odbc.ini timeout 30 iodbctest "DSN=SystemDSN" < /dev/null 2>&1 || true)
grep -q "$pattern" <<< "$out" || { echo "iodbctest DSN=SystemDSN: $out"; exit 1; }

# The driver alone, reading the files itself: a data source in neither file is named in IM002.
unset SYSODBCINI
export ODBCINI=$user_empty ODBCSYSINI=$system
E2E_ODBC_LIBRARY=$driver connects SystemDSN found
E2E_ODBC_LIBRARY=$driver connects Nowhere IM002
echo "data_source_files: ok"
