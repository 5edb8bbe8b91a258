# Shared shell functions of the project's scripts: packages, build, private MariaDB servers.
# Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build, the program and the tests need.
PACKAGES=(cmake g++ make clang clang-format qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qtkeychain-qt6-dev qt6-tools-dev qt6-l10n-tools libmariadb-dev pkgconf libgl1-mesa-dev
          mariadb-server mariadb-client fonts-thai-tlwg
          python3 python3-xlrd libreoffice-calc-nogui gnumeric poppler-utils dpkg-dev file
          xvfb openbox xdotool openssl)

# What scripts/windows/build.sh needs besides those (cross compilers, Wine, NSIS), and what its
# smoke test under Wine needs on top. Neither list is part of ./test.
WINDOWS_PACKAGES=(ninja-build dpkg-dev xz-utils g++-mingw-w64-x86-64-posix mingw-w64-tools
                  binutils-mingw-w64-x86-64 wine wine64 nsis)
WINDOWS_SMOKE_PACKAGES=(wine wine64 xvfb openbox xdotool xclip imagemagick locales)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# build DIR [cmake options...]
build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
  cmake --build "$dir" -j"${TAMSARON_BUILD_JOBS:-$(nproc)}"
}

free_port() {
  python3 - <<'PY'
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
}

# db_init DATADIR: a new, empty data folder.
db_init() {
  mkdir -p "$1" "$1.tmp"
  # The bootstrap server, too, gets the temporary folder of its own (see db_start).
  mariadb-install-db --no-defaults --datadir="$1" --tmpdir="$1.tmp" --user="$(id -un)" \
    --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve >"$1.install.log" 2>&1 || {
      cat "$1.install.log"; return 1; }
}

# db_start DATADIR SOCKET PORT [OPTION...]: starts mariadbd in the background, with any further
# server options, and waits until a real query answers.
# Each server has a temporary folder of its own beside its data: a starting server deletes every
# leftover "#sql" file in its temporary folder, which would be another running server's tables
# if they shared /tmp.
db_start() {
  local datadir="$1" sock="$2" port="$3"
  shift 3
  rm -f "$sock"
  mkdir -p "$datadir.tmp"
  mariadbd --no-defaults --datadir="$datadir" --socket="$sock" --pid-file="$datadir/mariadbd.pid" \
    --tmpdir="$datadir.tmp" \
    --log-error="$datadir/error.log" --user="$(id -un)" --port="$port" --bind-address=127.0.0.1 \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --innodb-buffer-pool-size=256M --innodb-use-native-aio=OFF --innodb-flush-log-at-trx-commit=2 \
    --skip-name-resolve "$@" </dev/null >/dev/null 2>&1 &
  local i
  for i in $(seq 1 300); do
    if mariadb --no-defaults --socket="$sock" -uroot -e 'select 1' >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "The database server did not start. Its log:" >&2
  cat "$datadir/error.log" >&2
  return 1
}

# db_stop DATADIR SOCKET: shuts the server down and waits for its process to exit.
db_stop() {
  local datadir="$1" sock="$2" pid=""
  [ -f "$datadir/mariadbd.pid" ] && pid="$(cat "$datadir/mariadbd.pid" 2>/dev/null)"
  mariadb-admin --no-defaults --socket="$sock" -uroot shutdown >/dev/null 2>&1 || true
  if [ -n "$pid" ]; then
    local i
    for i in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
}

# random_password: 48 hex digits from the system's random source.
random_password() {
  od -An -N24 -tx1 /dev/urandom | tr -d ' \n'
}

# db_sample SOCKET PASSWORD: on the server at SOCKET, the database "tamsaron" from the schema and
# the sample data, and the user 'apps'@'127.0.0.1' with PASSWORD, who may read and change its
# rows and nothing more. The password reaches the server on standard input, never a command line.
db_sample() {
  local root=(mariadb --no-defaults --socket="$1" -uroot --default-character-set=utf8mb4)
  "${root[@]}" -e "create database tamsaron character set utf8mb4 collate utf8mb4_unicode_ci"
  "${root[@]}" tamsaron <"$ROOT/data/schema.sql"
  "${root[@]}" tamsaron <"$ROOT/data/sample.sql"
  printf "create user 'apps'@'127.0.0.1' identified by '%s'; grant select, insert, update, delete on tamsaron.* to 'apps'@'127.0.0.1';" \
    "$2" | "${root[@]}"
}

# The screenshot scripts' private world: a MariaDB with the sample data, the program's settings
# for it, and an X server with a window manager.
#
# shots_begin NAME: a temporary folder $TMP, the socket $SOCK and port $PORT of a server not yet
# started, and an exit trap that stops the server and every process in $pids and removes $TMP.
shots_begin() {
  TMP="$(mktemp -d "/tmp/tamsaron-$1.XXXXXX")"
  SOCK="$TMP/mysqld.sock"
  PORT="$(free_port)"
  pids=()
  trap shots_end EXIT
  db_init "$TMP/data"
}

shots_end() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  db_stop "$TMP/data" "$SOCK"
  rm -rf "$TMP"
}

# shots_server [OPTION...]: the server started with any further options, the sample data, and
# the settings the program reads through XDG_CONFIG_HOME="$TMP/config"; its password ($password)
# in an option file of its own.
shots_server() {
  db_start "$TMP/data" "$SOCK" "$PORT" "$@"
  password="$(random_password)"
  db_sample "$SOCK" "$password"
  (umask 077 && printf '[client]\npassword=%s\n' "$password" >"$TMP/client.cnf")
  mkdir -p "$TMP/config/Tamsaron"
  printf '[connection]\nserver=127.0.0.1\nport=%s\ndatabase=tamsaron\nusername=apps\noption_file=%s\n' \
    "$PORT" "$TMP/client.cnf" >"$TMP/config/Tamsaron/tamsaron.ini"
}

# shots_display NUMBER: Xvfb at 1366x768 on :NUMBER with openbox, as DISPLAY, under a Thai locale.
shots_display() {
  # Another X server there would get these keys, and its windows these pictures.
  if DISPLAY=":$1" xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "The display :$1 is in use: give another display number." >&2
    return 1
  fi
  Xvfb ":$1" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$1"
  sleep 1
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  export LANG=th_TH.UTF-8
}

# window TITLE: the id of the program's visible window with exactly that title, waiting for it.
# Titles are compared here: xdotool's own pattern matching misses Thai text.
window() {
  local i w
  for i in $(seq 1 300); do
    for w in $(xdotool search --onlyvisible --class tamsaron 2>/dev/null || true); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && { printf '%s' "$w"; return 0; }
    done
    sleep 0.1
  done
  echo "no window '$1' came up" >&2
  return 1
}

# key WINDOW KEYS...: keys typed into the window, as the keyboard would.
key() { xdotool windowactivate --sync "$1" 2>/dev/null || true; xdotool key --delay 60 "${@:2}"; sleep 0.4; }

# tile_ledger LAUNCHER TITLE: the ledger window TITLE of the launcher's tile after the focused
# one, for the first project the chooser lists (focused in its rows, chosen by Enter); its id.
# When a window does not come, a picture of the screen goes to $OUT/failed.png.
tile_ledger() {
  local chooser
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  key "$1" Tab Return
  chooser="$(window "ค้นหาโครงการ")" && key "$chooser" Return && window "$2" && return 0
  import -window root "$OUT/failed.png"
  return 1
}
