# Sourced by the application tests: writes odbcinst.ini, odbc.ini and the mock's settings file
# into a fresh temporary folder, points both driver managers at them, and removes the folder
# at exit. $1 is the mock driver library.
set -euo pipefail
ini_dir=$(mktemp -d)
trap 'rm -rf "$ini_dir"' EXIT
printf '[KitMock]\nDriver=%s\n' "$1" > "$ini_dir/odbcinst.ini"
printf '[MockDSN]\nDriver=KitMock\nDatabase=sales\nServer=dsnhost\n' > "$ini_dir/odbc.ini"
# unixODBC reads both files from ODBCSYSINI, and creates the user's odbc.ini, which it finds in
# the password database's home without ODBCINI; iODBC takes their paths
export ODBCSYSINI="$ini_dir" ODBCINI="$ini_dir/user_odbc.ini"
export HOME="$ini_dir"
export KITMOCKINI="$ini_dir/kitmock.ini"
: > "$KITMOCKINI"
