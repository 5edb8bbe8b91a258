#!/usr/bin/env bash
# The Windows smoke test: installs dist/Tamsaron-<version>-setup.exe silently into a fresh Wine
# prefix under a private Xvfb display, starts a private MariaDB on a loopback port with the
# sample data, writes the program's settings into the prefix's %APPDATA%, starts the installed
# tamsaron.exe in Thai (LANG=th_TH.UTF-8), drives its windows from outside by their titles with
# xdotool, and checks that the launcher, the project list and an export work. Screenshots and
# logs go to build-windows/smoke/ (TAMSARON_SMOKE_OUT). It stops everything it started.
#   TAMSARON_SMOKE_DISPLAY  the X display to use (default :14)
#   TAMSARON_SMOKE_KEEP=1   keep the Wine prefix and the database for a look afterwards
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/common.sh"

install_packages "${WINDOWS_SMOKE_PACKAGES[@]}"

VERSION="$(sed -n 's/^project(Tamsaron VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
SETUP="$ROOT/dist/Tamsaron-$VERSION-setup.exe"
OUT="${TAMSARON_SMOKE_OUT:-$WIN_BUILD/smoke}"
DISP="${TAMSARON_SMOKE_DISPLAY:-:14}"
[ -f "$SETUP" ] || { echo "No $SETUP: run scripts/windows/build.sh first." >&2; exit 1; }

WORK="$(mktemp -d /tmp/tamsaron-smoke.XXXXXX)"
rm -rf "$OUT"; mkdir -p "$OUT"
XVFB_PID="" WM_PID="" APP_PID="" DB_STARTED=""
failures=0

step() { printf '== %s\n' "$*"; }
pass() { printf 'PASS %s\n' "$*"; }
fail() { printf 'FAIL %s\n' "$*"; failures=$((failures + 1)); }
shot() { import -display "$DISP" -window root "$OUT/$1.png" && echo "     screenshot $OUT/$1.png"; }

cleanup() {
  set +e
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$DB_STARTED" ] && db_stop "$WORK/db" "$WORK/mysqld.sock"
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  if [ "${TAMSARON_SMOKE_KEEP:-}" = 1 ]; then echo "Kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

# wait_window TITLE SECONDS: the id of the visible window with exactly that title.
wait_window() {
  local id="" i
  for i in $(seq 1 $(($2 * 4))); do
    id="$(DISPLAY="$DISP" xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.25
  done
  return 1
}

press() { DISPLAY="$DISP" xdotool windowactivate --sync "$1" 2>/dev/null || true; DISPLAY="$DISP" xdotool key --delay 150 "${@:2}"; }

# Thai as the program's locale: Wine takes it from LANG. The locale is compiled into the work
# folder when the system has not generated it, so nothing outside changes.
if ! locale -a 2>/dev/null | grep -qix 'th_TH\.utf-\?8'; then
  mkdir -p "$WORK/locale"
  localedef -i th_TH -f UTF-8 "$WORK/locale/th_TH.UTF-8" >/dev/null 2>&1 || true
  export LOCPATH="$WORK/locale"
fi
export LANG=th_TH.UTF-8 LC_ALL=th_TH.UTF-8 2>/dev/null
# Under X, Wine would route keys through the Thai locale's X input method, which swallows the
# keys xdotool sends; Windows has no such layer.
export XMODIFIERS=@im=none

step "display $DISP"
Xvfb "$DISP" -screen 0 1366x768x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
XVFB_PID=$!
for i in $(seq 1 50); do DISPLAY="$DISP" xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY="$DISP" openbox >"$OUT/openbox.log" 2>&1 &
WM_PID=$!
export DISPLAY="$DISP"

step "database server with the sample data"
db_init "$WORK/db"
PORT="$(free_port)"
db_start "$WORK/db" "$WORK/mysqld.sock" "$PORT"
DB_STARTED=1
admin() { mariadb --no-defaults --socket="$WORK/mysqld.sock" -uroot --default-character-set=utf8mb4 "$@"; }
PASSWORD="$(random_password)"
db_sample "$WORK/mysqld.sock" "$PASSWORD"
PROJECTS="$(admin -N tamsaron -e 'select count(*) from projects where closed_project = 0')"
echo "     port $PORT, $PROJECTS open sample projects"

step "silent install into a fresh Wine prefix"
t0=$(date +%s)
wine_prefix "$WORK/wine"
echo "     prefix ready in $(($(date +%s) - t0)) s"
wine "$SETUP" /S >"$OUT/setup.log" 2>&1 || true
wineserver -w
PF="$WINEPREFIX/drive_c/Program Files/Tamsaron"
MENU="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tamsaron"
if [ -f "$PF/tamsaron.exe" ]; then pass "installed into C:\\Program Files\\Tamsaron:"; else fail "no tamsaron.exe in $PF"; fi
(cd "$PF" 2>/dev/null && find . -type f | sort | sed 's/^\.\//       /') || true
if [ -f "$MENU/ระบบงาน Tamsaron.lnk" ]; then pass "Start-menu entry"; else fail "no Start-menu entry in $MENU"; fi

APPDATA_W="$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')"
APPDATA_U="$(winepath -u "$APPDATA_W" 2>/dev/null)"
INI="$APPDATA_U/Tamsaron/tamsaron.ini"
mkdir -p "$WORK/export"

# start_program: the installed program, from the export folder (the save dialog's first folder).
start_program() {
  (cd "$WORK/export" && exec wine "C:\\Program Files\\Tamsaron\\tamsaron.exe") >>"$OUT/tamsaron.log" 2>&1 &
  APP_PID=$!
}
# stop_program WINDOW: closes it as a user does and waits for the program to end.
stop_program() {
  press "$1" alt+F4
  for i in $(seq 1 40); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.25; done
  if kill -0 "$APP_PID" 2>/dev/null; then fail "the program did not exit"; return 1; fi
  pass "the program exited"; APP_PID=""
}

step "first start: the connection dialog, the password into the Credential Manager"
start_program
if DLG="$(wait_window "ตั้งค่าการเชื่อมต่อฐานข้อมูล" 60)"; then
  sleep 1; pass "no settings: the dialog \"ตั้งค่าการเชื่อมต่อฐานข้อมูล\" opens"
  # Server, port, then past database and user (their defaults) to the password; "remember" is
  # ticked; past the test button to OK.
  press "$DLG" ctrl+a; xdotool type --delay 40 127.0.0.1
  press "$DLG" Tab ctrl+a; xdotool type --delay 40 "$PORT"
  press "$DLG" Tab Tab Tab; xdotool type --delay 20 "$PASSWORD"
  shot 0-connection-dialog
  press "$DLG" Tab Tab Tab space
else
  shot 0-no-connection-dialog; fail "no connection dialog within 60 s"
fi
if MAIN="$(wait_window "ระบบงาน Tamsaron" 60)"; then
  sleep 1; pass "the launcher opens with the settings the dialog saved"
  if [ -f "$INI" ] && ! grep -q "$PASSWORD" "$INI"; then
    pass "$APPDATA_W\\Tamsaron\\tamsaron.ini written, without the password:"; sed 's/^/       /' "$INI"
  else
    fail "no settings file, or the password is in it"
  fi
  stop_program "$MAIN" || true
else
  shot 0-no-launcher; fail "no launcher after the connection dialog"
fi

step "second start: the password from the Credential Manager"
start_program
if MAIN="$(wait_window "ระบบงาน Tamsaron" 60)"; then
  sleep 1; pass "the launcher opens at once"; stop_program "$MAIN" || true
else
  shot 0-second-start; fail "no launcher on the second start"
fi

step "settings with an option file in %APPDATA%\\Tamsaron"
mkdir -p "$APPDATA_U/Tamsaron"
printf '[client]\npassword=%s\n' "$PASSWORD" >"$APPDATA_U/Tamsaron/client.cnf"
printf '[connection]\r\nserver=127.0.0.1\r\nport=%s\r\ndatabase=tamsaron\r\nusername=apps\r\noption_file=%s\r\n' \
  "$PORT" "$(printf '%s\\Tamsaron\\client.cnf' "$APPDATA_W" | sed 's/\\/\\\\/g')" >"$INI"
echo "     $APPDATA_W\\Tamsaron\\tamsaron.ini names $APPDATA_W\\Tamsaron\\client.cnf"

step "the program in Thai"
start_program
if MAIN="$(wait_window "ระบบงาน Tamsaron" 60)"; then
  sleep 1; pass "launcher window \"ระบบงาน Tamsaron\""; shot 1-launcher
else
  shot 1-no-launcher; fail "no launcher window within 60 s"; exit 1
fi

# The project tile has the focus when the launcher opens.
press "$MAIN" space
if LIST="$(wait_window "รายละเอียดโครงการ" 30)"; then
  sleep 1; pass "project tile opens \"รายละเอียดโครงการ\""; shot 2-projects
else
  shot 2-no-projects; fail "the project tile opened no \"รายละเอียดโครงการ\" window"; exit 1
fi

step "export"
# The grid has the focus; four tabs on, past add, edit and delete, is the export button.
press "$LIST" Tab Tab Tab Tab space
if SAVE="$(wait_window "บันทึกเป็น" 20)"; then
  sleep 1; shot 3-save-dialog
  press "$SAVE" ctrl+a
  DISPLAY="$DISP" xdotool type --delay 40 'projects.xls'
  press "$SAVE" Return
else
  shot 3-no-save-dialog; fail "no save dialog \"บันทึกเป็น\""
fi
XLS="$WORK/export/projects.xls"
for i in $(seq 1 40); do [ -s "$XLS" ] && break; sleep 0.25; done
sleep 1; shot 4-after-export
if [ -s "$XLS" ]; then
  cp "$XLS" "$OUT/"
  codes="$(admin -N tamsaron -e 'select project_code from projects where closed_project = 0' | LC_ALL=C sort)"
  # The workbook's project codes, found by their column's caption, against the database's.
  got="$(/usr/bin/python3 "$ROOT/tests/xls_check.py" dump "$XLS" | /usr/bin/python3 -c '
import json, sys
book = json.load(sys.stdin)
if book["problems"]: sys.exit("problems: %s" % book["problems"])
rows = book["sheets"][0]["rows"]
header = [cell[1] for cell in rows["0"]]  # a cell is [type, value, format]
col = header.index("รหัสโครงการ")
print("\n".join(rows[k][col][1] for k in rows if k != "0"))' | LC_ALL=C sort)" || true
  if [ -n "$got" ] && [ "$got" = "$codes" ]; then
    pass "export wrote projects.xls ($(du -h "$XLS" | cut -f1)); xlrd reads the $PROJECTS open projects:" $got
  else
    fail "the exported workbook did not read back with the open projects: got '${got//$'\n'/ }', want '${codes//$'\n'/ }'"
  fi
else
  fail "no projects.xls written"
fi

step "closing"
press "$LIST" Escape
sleep 1
stop_program "$MAIN" || true

step "silent uninstall"
wine "$PF/uninstall.exe" /S >>"$OUT/setup.log" 2>&1 || true
wineserver -w
for i in $(seq 1 40); do [ -e "$PF/tamsaron.exe" ] || break; sleep 0.25; done
if [ -e "$PF" ] || [ -e "$MENU" ]; then
  fail "the uninstaller left $(cd "$WINEPREFIX/drive_c" && find "Program Files/Tamsaron" "ProgramData/Microsoft/Windows/Start Menu/Programs/Tamsaron" 2>/dev/null | tr '\n' ' ')"
else
  pass "the uninstaller removed the program folder and the Start-menu entry"
fi
if [ -f "$APPDATA_U/Tamsaron/tamsaron.ini" ] && [ -f "$APPDATA_U/Tamsaron/client.cnf" ]; then
  pass "the user's settings in %APPDATA%\\Tamsaron stay"
else
  fail "the uninstaller touched the user's settings in %APPDATA%\\Tamsaron"
fi

# Test programs that need no database server, under the same Wine: money and the Credential
# Manager behind the password store. (tst_xls cannot run there: it reads its files back through
# Linux's python3, which a Windows program can start under Wine but not wait for.)
for t in tst_money tst_credentials; do
  step "$t under Wine"
  if [ ! -f "$WIN_BUILD/tests/$t.exe" ]; then
    fail "no $WIN_BUILD/tests/$t.exe: run scripts/windows/build.sh first"; continue
  fi
  if TAMSARON_WINE_PREFIX="$WINEPREFIX" QT_QPA_PLATFORM=offscreen timeout 300 \
       "$ROOT/scripts/windows/wine-run.sh" "$WIN_BUILD/tests/$t.exe" \
       -o "$(winepath -w "$OUT/$t.txt")",txt >/dev/null 2>&1; then
    pass "$t: $(grep -E '^Totals' "$OUT/$t.txt")"
  else
    fail "$t: $(grep -E '^Totals' "$OUT/$t.txt" 2>/dev/null || echo 'did not finish'), see $OUT/$t.txt"
  fi
done

[ "$failures" -eq 0 ] && echo "Windows smoke test passed." || { echo "$failures check(s) failed."; exit 1; }
