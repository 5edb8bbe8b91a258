#!/usr/bin/env bash
# Runs Tamsaron on a private MariaDB server of this checkout, filled with the sample data the
# first time. The server keeps running after the program exits, so the next start is quick.
#
#   ./run          install what is missing, build, start (or reuse) the server, start the program
#   ./run --stop   stop this checkout's server
#
# Everything lives under .local/: the data (db/), the port (port), the password of the program's
# database user (client.cnf, readable by its owner alone) and the program's settings
# (config/Tamsaron/tamsaron.ini), which reach the program through XDG_CONFIG_HOME.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

LOCAL="$ROOT/.local"
DATA="$LOCAL/db"
PORT_FILE="$LOCAL/port"
CLIENT_CNF="$LOCAL/client.cnf"
CONFIG_HOME="$LOCAL/config"
INI="$CONFIG_HOME/Tamsaron/tamsaron.ini"
BUILD="${TAMSARON_RUN_BUILD_DIR:-$ROOT/build-run}"
DB_NAME=tamsaron
DB_USER=apps
# The server's administrator is the account of whoever runs this, by the operating system's word
# (unix_socket), so the private server has no password-less account that others could use.
ADMIN="$(id -un)"

say() { printf '%s\n' "$*"; }
fail() { printf '%s\n' "$*" >&2; exit 1; }

# A Unix socket path must stay under 108 bytes; a deep checkout gets a private folder in /tmp
# named after a hash of its path instead.
socket_path() {
  local s="$LOCAL/mysqld.sock"
  if [ "${#s}" -gt 100 ]; then
    local dir="/tmp/tamsaron-$(printf '%s' "$ROOT" | sha256sum | cut -c1-16)"
    (umask 077 && mkdir -p "$dir")
    s="$dir/mysqld.sock"
  fi
  printf '%s' "$s"
}
SOCK="$(socket_path)"

admin() { mariadb --no-defaults --socket="$SOCK" -u"$ADMIN" --default-character-set=utf8mb4 "$@"; }

server_pid() {
  local pid=""
  [ -f "$DATA/mariadbd.pid" ] && pid="$(cat "$DATA/mariadbd.pid" 2>/dev/null || true)"
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  # a stale pid file may name some other process by now
  if [ -r "/proc/$pid/comm" ] && [ "$(cat "/proc/$pid/comm")" != mariadbd ]; then return 0; fi
  printf '%s' "$pid"
}

server_answers() { admin -e 'select 1' >/dev/null 2>&1; }

port_is_free() {
  python3 - "$1" <<'PY'
import socket, sys
s = socket.socket()
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)
finally:
    s.close()
PY
}

stop_server() {
  local pid
  pid="$(server_pid)"
  if [ -z "$pid" ]; then
    say "The database server of this checkout is not running."
    return 0
  fi
  admin -e 'shutdown' >/dev/null 2>&1 || kill -TERM "$pid" 2>/dev/null || true
  local i
  for i in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || { say "Stopped the database server of this checkout."; return 0; }
    sleep 0.1
  done
  fail "The database server (process $pid) did not stop within 30 seconds; its log: $DATA/error.log"
}

init_data() {
  say "== creating the database server's data in $DATA"
  mkdir -p "$DATA"
  mariadb-install-db --no-defaults --datadir="$DATA" --user="$ADMIN" \
    --auth-root-authentication-method=socket --auth-root-socket-user="$ADMIN" \
    --skip-test-db --skip-name-resolve >"$LOCAL/install.log" 2>&1 || {
      cat "$LOCAL/install.log" >&2; rm -rf "$DATA"; fail "Could not create the database server's data."; }
}

start_server() {
  local port="$1"
  rm -f "$SOCK"
  # A temporary folder of its own: a starting server clears leftover "#sql" files from it.
  mkdir -p "$DATA.tmp"
  # setsid: the server must outlive this script and the terminal it runs in.
  setsid mariadbd --no-defaults --datadir="$DATA" --socket="$SOCK" --pid-file="$DATA/mariadbd.pid" \
    --tmpdir="$DATA.tmp" \
    --log-error="$DATA/error.log" --user="$ADMIN" --port="$port" --bind-address=127.0.0.1 \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --innodb-buffer-pool-size=128M --innodb-use-native-aio=OFF \
    --skip-name-resolve </dev/null >/dev/null 2>&1 &
  wait_ready || { tail -n 30 "$DATA/error.log" >&2 || true; fail "The database server did not start."; }
}

wait_ready() {
  local i
  for i in $(seq 1 300); do
    server_answers && return 0
    sleep 0.1
  done
  return 1
}

# The port chosen on the first start is kept in .local/port and reused, unless something else
# has taken it while our server was down.
choose_port() {
  local port=""
  [ -f "$PORT_FILE" ] && port="$(tr -dc '0-9' <"$PORT_FILE")"
  if [ -z "$port" ] || ! port_is_free "$port"; then
    port="$(free_port)"
    printf '%s\n' "$port" >"$PORT_FILE"
  fi
  printf '%s' "$port"
}

ensure_database() {
  local exists
  exists="$(admin -N -e "select count(*) from information_schema.schemata where schema_name = '$DB_NAME'")"
  if [ "$exists" = 0 ]; then
    say "== loading the schema and the sample data into '$DB_NAME'"
    admin -e "create database $DB_NAME character set utf8mb4 collate utf8mb4_unicode_ci"
    admin "$DB_NAME" <"$ROOT/data/schema.sql"
    admin "$DB_NAME" <"$ROOT/data/sample.sql"
  fi
}

# The program's user may read and change rows of its database, nothing more. Its password is
# made here, goes to the server on standard input and into client.cnf, and is never printed.
ensure_user() {
  local known
  known="$(admin -N -e "select count(*) from mysql.user where user = '$DB_USER'")"
  if [ "$known" = 2 ] && [ -s "$CLIENT_CNF" ]; then return 0; fi
  say "== creating the database user '$DB_USER'"
  local password
  password="$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')"
  [ "${#password}" -eq 48 ] || fail "Could not read random bytes for the password."
  local host sql=""
  for host in localhost 127.0.0.1; do
    sql+="create user if not exists '$DB_USER'@'$host';
alter user '$DB_USER'@'$host' identified by '$password';
grant select, insert, update, delete on $DB_NAME.* to '$DB_USER'@'$host';
"
  done
  printf '%s' "$sql" | admin
  (umask 077 && printf '[client]\nuser=%s\npassword=%s\n' "$DB_USER" "$password" >"$CLIENT_CNF.new")
  chmod 600 "$CLIENT_CNF.new"
  mv -f "$CLIENT_CNF.new" "$CLIENT_CNF"
}

# A value in QSettings' INI dialect: quoted, so commas and spaces in a path stay one string.
ini_quote() {
  local v="${1//\\/\\\\}"
  v="${v//\"/\\\"}"
  printf '"%s"' "$v"
}

write_settings() {
  local port="$1"
  mkdir -p "$(dirname "$INI")"
  {
    printf '[connection]\n'
    printf 'server=127.0.0.1\n'
    printf 'port=%s\n' "$port"
    printf 'database=%s\n' "$DB_NAME"
    printf 'username=%s\n' "$DB_USER"
    printf 'option_file=%s\n' "$(ini_quote "$CLIENT_CNF")"
  } >"$INI"
}

# ---------------------------------------------------------------------------------------------

case "${1:-}" in
  --stop) stop_server; exit 0 ;;
  "") ;;
  -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) fail "Unknown option '$1'. Use ./run to start the program or ./run --stop to stop its database server." ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  fail "Tamsaron needs a graphical display, and none was found (DISPLAY and WAYLAND_DISPLAY are empty).
Start it from a desktop session, or over SSH with X forwarding (ssh -X).
Tamsaron ต้องใช้หน้าจอแบบกราฟิก แต่ไม่พบหน้าจอ (ไม่ได้ตั้งค่า DISPLAY หรือ WAYLAND_DISPLAY)"
fi

(umask 077 && mkdir -p "$LOCAL")
chmod 700 "$LOCAL"

# What building and running need: the project's packages less those only the tests use.
RUN_PACKAGES=()
for p in "${PACKAGES[@]}"; do
  case "$p" in python3-xlrd|libreoffice-*|gnumeric) ;; *) RUN_PACKAGES+=("$p") ;; esac
done
install_packages "${RUN_PACKAGES[@]}"

say "== building in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target tamsaron -j"$(nproc)"

if [ -n "$(server_pid)" ]; then
  wait_ready || fail "The database server of a previous run is up but does not answer; see $DATA/error.log or run ./run --stop."
  PORT="$(tr -dc '0-9' <"$PORT_FILE")"
  say "== reusing the database server of a previous run (port $PORT)"
else
  [ -d "$DATA/mysql" ] || init_data
  PORT="$(choose_port)"
  say "== starting the database server on 127.0.0.1:$PORT"
  start_server "$PORT"
fi
ensure_database
ensure_user
write_settings "$PORT"

say "== starting Tamsaron (the database server keeps running afterwards; ./run --stop stops it)"
status=0
XDG_CONFIG_HOME="$CONFIG_HOME" "$BUILD/app/tamsaron" || status=$?
exit "$status"
