# Sourced by the whole-driver tests, with the driver library and driver_register as $1 and $2.
# Registers the driver with driver_register in odbcinst.ini files of a fresh temporary folder
# (removed at exit), writes odbc.ini and kestova.ini there, and keeps the machine's own files
# out of reach. Data sources:
#   Unreachable  a server port nothing listens on
#   KestovaDSN   the test server of scripts/testserver-up, when one runs ($have_server is 1)
set -euo pipefail
driver=$1
register=$2
ini_dir=$(mktemp -d)
trap 'rm -rf "$ini_dir"' EXIT
export HOME="$ini_dir"

# iODBC's installer: both scopes' files in the folder (the files must exist, or it falls back
# to the machine's)
: > "$ini_dir/odbcinst.ini"
: > "$ini_dir/user_odbcinst.ini"
SYSODBCINSTINI="$ini_dir/odbcinst.ini" ODBCINSTINI="$ini_dir/user_odbcinst.ini" \
  "$register" add Kestova "$driver" > "$ini_dir/register.out" \
  || { echo "driver_register failed:"; cat "$ini_dir/register.out"; exit 1; }

have_server=0
[ -n "${KESTOVA_TEST_PORT:-}" ] && [ -n "${KESTOVA_TEST_PASSWORD:-}" ] && have_server=1
umask 077
cat > "$ini_dir/odbc.ini" <<INI
[Unreachable]
Driver = Kestova
ServerName = 127.0.0.1
Port = 1
Database = kestova

[KestovaDSN]
Driver = Kestova
ServerName = ${KESTOVA_TEST_HOST:-127.0.0.1}
Port = ${KESTOVA_TEST_PORT:-1}
Database = kestova
UID = md5_user
PWD = ${KESTOVA_TEST_PASSWORD:-}
SSLMode = disable
INI
export KESTOVAINI="$ini_dir/kestova.ini"
printf '[Driver]\n' > "$KESTOVAINI"
# DSN-less connection strings: a user without a password, so none shows on a command line
dsnless_unreachable="DRIVER={Kestova};ServerName=127.0.0.1;Port=1;Database=kestova"
dsnless="DRIVER={Kestova};ServerName=${KESTOVA_TEST_HOST:-127.0.0.1};Port=${KESTOVA_TEST_PORT:-1};Database=kestova;UID=trust_user;SSLMode=disable"

# unixODBC reads both files from ODBCSYSINI (and ODBCINSTINI as a bare file name), and the
# user's odbc.ini from ODBCINI, which it creates (else ~/.odbc.ini of the password database's
# home): an empty one here, as a user has it. iODBC takes the paths in ODBCINI and ODBCINSTINI.
: > "$ini_dir/user_odbc.ini"
use_unixodbc() { unset ODBCINSTINI; export ODBCSYSINI="$ini_dir" ODBCINI="$ini_dir/user_odbc.ini"; }
use_iodbc() { unset ODBCSYSINI; export ODBCINI="$ini_dir/odbc.ini" ODBCINSTINI="$ini_dir/odbcinst.ini"; }
