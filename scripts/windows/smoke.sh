#!/usr/bin/env bash
# The Windows smoke test: installs dist/Tamsaron-<version>-setup.exe silently into a fresh Wine
# prefix under a private Xvfb display, starts a private MariaDB on a loopback port with the
# sample data, writes the program's settings into the prefix's %APPDATA%, starts the installed
# tamsaron.exe in Thai (LANG=th_TH.UTF-8), drives its windows from outside by their titles with
# xdotool, and checks that the launcher, the project list and an export work, and that a
# database without the company table is pointed to the installed upgrade file. Screenshots and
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
# Another X server there would get this test's keys, and its windows this test's.
if DISPLAY="$DISP" xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "The display $DISP is in use: choose another with TAMSARON_SMOKE_DISPLAY." >&2; exit 1
fi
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
# The shortcut's working folder is the user's Documents folder, in either of a link's encodings.
if /usr/bin/python3 - "$MENU/ระบบงาน Tamsaron.lnk" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
want = "%USERPROFILE%\\Documents"
sys.exit(0 if want.encode("utf-16-le") in data or want.encode("ascii") in data else 1)
PY
then pass "the shortcut starts in %USERPROFILE%\\Documents"; else fail "the shortcut's working folder is not the Documents folder"; fi
missing=""
for f in Tamsaron.txt Qt.txt Qt-third-party.txt LGPL-3.0-only.txt GPL-3.0-only.txt MariaDB-Connector-C.txt \
         LGPL-2.1.txt MinGW-runtime.txt GCC-runtime-copyright.txt MinGW-w64-copyright.txt; do
  [ -s "$PF/licenses/$f" ] || missing="$missing $f"
done
if [ -z "$missing" ]; then pass "licences in C:\\Program Files\\Tamsaron\\licenses"; else fail "licences missing:$missing"; fi
# Beside the schema, the statements that bring an older database up to it, as the program names them.
if [ -s "$PF/schema.sql" ] && cmp -s "$PF/upgrade/001-company.sql" "$ROOT/data/upgrade/001-company.sql"; then
  pass "schema.sql and upgrade\\001-company.sql in C:\\Program Files\\Tamsaron"
else
  fail "no schema.sql or upgrade\\001-company.sql (as in data/upgrade/) in $PF"
fi
UNINSTKEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tamsaron'
apps="$(wine reg query "$UNINSTKEY" 2>/dev/null | tr -d '\r')"
echo "$apps" | sed -n 's/^ *\(DisplayName\|DisplayVersion\|Publisher\|EstimatedSize\|DisplayIcon\|NoModify\|NoRepair\) /       \1 /p'
if grep -q 'Publisher.*Tamsaron developers' <<<"$apps" && grep -q 'DisplayVersion.*'"$VERSION" <<<"$apps" &&
   grep -q 'EstimatedSize.*REG_DWORD.*0x[1-9a-f]' <<<"$apps" && grep -q 'DisplayIcon.*tamsaron.exe' <<<"$apps" &&
   grep -q 'NoModify.*0x1' <<<"$apps"; then
  pass "Apps & Features: publisher, version, size, icon, no modify"
else
  fail "Apps & Features lacks publisher, version, size, icon or NoModify"
fi

APPDATA_W="$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')"
APPDATA_U="$(winepath -u "$APPDATA_W" 2>/dev/null)"
INI="$APPDATA_U/Tamsaron/tamsaron.ini"
mkdir -p "$WORK/export"

# start_program [FOLDER]: the installed program, in a working folder (by default the export
# folder, the save dialog's first folder).
start_program() {
  (cd "${1:-$WORK/export}" && exec wine "C:\\Program Files\\Tamsaron\\tamsaron.exe") >>"$OUT/tamsaron.log" 2>&1 &
  APP_PID=$!
}
DOCS_W="$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')\\Documents"
DOCS_U="$(winepath -u "$DOCS_W" 2>/dev/null)"
# Credentials the program remembered, as Wine keeps them.
credentials() { wine reg query 'HKCU\Software\Wine\Credential Manager' /s 2>/dev/null | tr -d '\r' | grep -c 'Tamsaron/' || true; }
# stop_program WINDOW: closes it as a user does and waits for the program to end.
stop_program() {
  press "$1" alt+F4
  for i in $(seq 1 40); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.25; done
  if kill -0 "$APP_PID" 2>/dev/null; then
    # Left running, it would hold the next steps' windows and files: everything of the prefix ends.
    fail "the program did not exit"; wineserver -k 2>/dev/null; APP_PID=""; return 1
  fi
  pass "the program exited"; APP_PID=""
}

step "first start: the connection dialog, the password into the Credential Manager"
start_program
if DLG="$(wait_window "ตั้งค่าการเชื่อมต่อฐานข้อมูล" 60)"; then
  sleep 3; pass "no settings: the dialog \"ตั้งค่าการเชื่อมต่อฐานข้อมูล\" opens"
  # Server, port, then past database and user (their defaults) to the password; "remember" is
  # ticked; past the encryption choice and the test button to OK.
  press "$DLG" ctrl+a; xdotool type --delay 40 127.0.0.1
  press "$DLG" Tab ctrl+a; xdotool type --delay 40 "$PORT"
  press "$DLG" Tab Tab Tab; xdotool type --delay 20 "$PASSWORD"
  shot 0-connection-dialog
  press "$DLG" Tab Tab Tab Tab space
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
# The captions are the lowest of the top rows (a band row may stand above them) holding the
# code caption; a cell is [type, value, format]. The totals row under the rows has no code.
top = sorted((int(k) for k in rows), key=int)[:3]
head = max(r for r in top if "รหัสโครงการ" in [cell[1] for cell in rows[str(r)]])
col = [cell[1] for cell in rows[str(head)]].index("รหัสโครงการ")
print("\n".join(v for v in (rows[k][col][1] for k in rows if int(k) > head) if v))' | LC_ALL=C sort)" || true
  if [ -n "$got" ] && [ "$got" = "$codes" ]; then
    pass "export wrote projects.xls ($(du -h "$XLS" | cut -f1)); xlrd reads the $PROJECTS open projects:" $got
  else
    fail "the exported workbook did not read back with the open projects: got '${got//$'\n'/ }', want '${codes//$'\n'/ }'"
  fi
else
  fail "no projects.xls written"
fi

step "PDF"
# The list opened anew has the focus in its grid: six entries on is "บันทึกเป็น PDF".
press "$LIST" Escape
sleep 1; press "$MAIN" space
LIST="$(wait_window "รายละเอียดโครงการ" 30)" || fail "the project list did not open again"
sleep 1; press "$LIST" Tab Tab Tab Tab Tab Tab space
if SAVE="$(wait_window "บันทึกเป็น PDF" 20)"; then
  sleep 1; pass "the PDF's save dialog is titled \"บันทึกเป็น PDF\""; shot 5-pdf-dialog; press "$SAVE" Escape
else
  shot 5-no-pdf-dialog; fail "no save dialog \"บันทึกเป็น PDF\""
fi

step "closing"
press "$LIST" Escape
sleep 1
stop_program "$MAIN" || true

step "a database without the company table: the note names the installed upgrade file"
admin tamsaron -e 'drop table company'
start_program
if MAIN="$(wait_window "ระบบงาน Tamsaron" 60)"; then
  # Past the tiles and the backup and restore buttons to "ข้อมูลบริษัท": a warning instead of
  # the dialog.
  sleep 1; press "$MAIN" Tab Tab Tab Tab Tab Tab space
  sleep 2; shot 7-company-table-missing
  BOX="$(xdotool getactivewindow)"
  # A Windows message box copies its title and text with Ctrl+C; Wine hands them to X's clipboard.
  press "$BOX" ctrl+c; sleep 1
  note="$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true)"
  want='C:\Program Files\Tamsaron\upgrade\001-company.sql'
  if [ "$BOX" != "$MAIN" ] && grep -qF "$want" <<<"$note"; then
    pass "the warning names $want:"; grep -F "$want" <<<"$note" | sed 's/^/       /'
  else
    fail "the warning does not name $want: '${note//$'\n'/ }'"
  fi
  press "$BOX" Return; sleep 1
  stop_program "$MAIN" || true
else
  fail "no launcher"
fi
if [ -f "$PF/upgrade/001-company.sql" ] && admin tamsaron <"$PF/upgrade/001-company.sql" &&
   [ "$(admin -N -e "select count(*) from information_schema.columns where table_schema = 'tamsaron' and table_name = 'company'")" = 5 ]; then
  pass "the installed upgrade file adds the company table again"
else
  fail "the installed upgrade file did not add the company table"
fi

step "started in the program's own folder: the export starts in Documents"
mkdir -p "$DOCS_U"; rm -f "$DOCS_U/first.xls"
start_program "$PF/styles"
if MAIN="$(wait_window "ระบบงาน Tamsaron" 60)"; then
  sleep 1; press "$MAIN" space
  if LIST="$(wait_window "รายละเอียดโครงการ" 30)"; then
    sleep 1; press "$LIST" Tab Tab Tab Tab space
    if SAVE="$(wait_window "บันทึกเป็น" 20)"; then
      sleep 1; shot 6-save-dialog-documents; press "$SAVE" ctrl+a
      xdotool type --delay 40 'first.xls'; press "$SAVE" Return
    fi
    for i in $(seq 1 40); do [ -s "$DOCS_U/first.xls" ] && break; sleep 0.25; done
    if [ -s "$DOCS_U/first.xls" ]; then pass "the first export went to $DOCS_W\\first.xls"
    else fail "the export from the program's folder did not land in $DOCS_W"; fi
    [ -e "$PF/styles/first.xls" ] && fail "the export landed in the program's folder"
    press "$LIST" Escape; sleep 1
  else
    fail "no project list"
  fi
  stop_program "$MAIN" || true
else
  fail "no launcher"
fi

# scaled_shots DPI NAME: the launcher, the about dialog, the project list, the project dialog,
# the project chooser, the receipt ledger and the category list at a display scaling (96 dots per inch 100 %, 144 150 %, as Windows' display settings set it),
# into the output folder.
scaled_shots() {
  step "windows at $2 % ($1 dpi)"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -w
  start_program
  if MAIN="$(wait_window "ระบบงาน Tamsaron" 60)"; then
    sleep 1; shot "scale-$2-launcher"
    # Past the tiles and the backup, restore, company and connection buttons to "เกี่ยวกับโปรแกรม".
    press "$MAIN" Tab Tab Tab Tab Tab Tab Tab Tab space
    if ABOUT="$(wait_window "เกี่ยวกับโปรแกรม" 20)"; then
      sleep 1; pass "\"เกี่ยวกับโปรแกรม\" opens from the launcher"; shot "scale-$2-about"; press "$ABOUT" Escape
    else
      fail "no \"เกี่ยวกับโปรแกรม\" dialog"
    fi
    sleep 1; press "$MAIN" shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
    if LIST="$(wait_window "รายละเอียดโครงการ" 30)"; then
      sleep 1; shot "scale-$2-projects"
      press "$LIST" Tab Tab space
      if EDIT="$(wait_window "แก้ไขโครงการ" 20)"; then
        sleep 1; shot "scale-$2-project-dialog"; press "$EDIT" Escape
      else
        fail "no project dialog at $2"
      fi
      sleep 1; press "$LIST" Escape; sleep 1
    fi
    # From the project tile to the receipt tile: the chooser, Enter on its first project, the
    # ledger; then two tiles on, the category list.
    press "$MAIN" Tab space
    if CHOOSER="$(wait_window "ค้นหาโครงการ" 20)"; then
      sleep 1; shot "scale-$2-chooser"; press "$CHOOSER" Return
      if LEDGER="$(wait_window "รายละเอียดการับเงิน" 30)"; then
        sleep 1; shot "scale-$2-receipts"; press "$LEDGER" Escape; sleep 1
      else
        fail "no receipt ledger at $2"
      fi
    else
      fail "no project chooser at $2"
    fi
    press "$MAIN" Tab Tab space
    if CATEGORIES="$(wait_window "หมวดหมู่" 20)"; then
      sleep 1; shot "scale-$2-categories"; press "$CATEGORIES" Escape; sleep 1
    else
      fail "no category list at $2"
    fi
    stop_program "$MAIN" || true
  else
    fail "no launcher at $2"
  fi
}
scaled_shots 144 150
scaled_shots 96 100

step "installing while the program runs"
start_program
if MAIN="$(wait_window "ระบบงาน Tamsaron" 60)"; then
  sleep 1
  if wine "$SETUP" /S >>"$OUT/setup.log" 2>&1; then
    fail "the setup program went ahead while the program ran"
  else
    pass "a silent setup stops while the program runs"
  fi
  stop_program "$MAIN" || true
fi

step "installing over the installed version"
wine "$SETUP" /S >>"$OUT/setup.log" 2>&1 || true
wineserver -w
if [ -f "$PF/tamsaron.exe" ] && [ -f "$PF/uninstall.exe" ] && [ -f "$INI" ]; then
  pass "installed again over itself; the settings stay"
else
  fail "installing over the installed version left no program, uninstaller or settings"
fi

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
[ "$(credentials)" -gt 0 ] && pass "the remembered password stays" || fail "the silent uninstall removed the password"

# uninstall_answering yes|no: the uninstaller as a user runs it, its question answered.
uninstall_answering() {
  wine "$SETUP" /S >>"$OUT/setup.log" 2>&1 || true
  wineserver -w
  wine "$PF/uninstall.exe" >>"$OUT/setup.log" 2>&1 &
  local w
  if w="$(DISPLAY="$DISP" timeout 60 xdotool search --sync --onlyvisible --name 'Tamsaron' 2>/dev/null | tail -n1)" &&
     [ -n "$w" ]; then
    sleep 2; shot "uninstall-$1-confirm"; press "$w" Return   # the confirm page's "uninstall"
    sleep 3; shot "uninstall-$1-question"
    w="$(DISPLAY="$DISP" xdotool getactivewindow)"
    if [ "$1" = yes ]; then press "$w" shift+Tab space; else press "$w" Return; fi
    sleep 2; press "$(DISPLAY="$DISP" xdotool getactivewindow)" Return   # the last page's "close"
  fi
  wineserver -w
}

step "uninstall, the question answered No (its default)"
uninstall_answering no
if [ -f "$APPDATA_U/Tamsaron/tamsaron.ini" ] && [ "$(credentials)" -gt 0 ]; then
  pass "No keeps the settings and the password"
else
  fail "No removed the settings or the password"
fi
[ -e "$PF/tamsaron.exe" ] && fail "the uninstaller left the program"

step "uninstall, the question answered Yes"
uninstall_answering yes
if [ ! -e "$APPDATA_U/Tamsaron/tamsaron.ini" ] && [ ! -e "$APPDATA_U/Tamsaron/client.cnf" ] && [ "$(credentials)" -eq 0 ]; then
  pass "Yes removes the settings and the password"
else
  fail "Yes left the settings or the password: $(ls "$APPDATA_U/Tamsaron" 2>/dev/null | tr '\n' ' '), $(credentials) credential(s)"
fi

step "silent uninstall with /PURGE"
wine "$SETUP" /S >>"$OUT/setup.log" 2>&1 || true
wineserver -w
mkdir -p "$APPDATA_U/Tamsaron"; printf '[connection]\r\n' >"$INI"; printf '[client]\n' >"$APPDATA_U/Tamsaron/client.cnf"
wine "$PF/uninstall.exe" /S /PURGE >>"$OUT/setup.log" 2>&1 || true
wineserver -w
if [ ! -e "$APPDATA_U/Tamsaron" ] && [ ! -e "$PF/tamsaron.exe" ]; then
  pass "/S /PURGE removes the program and the settings"
else
  fail "/S /PURGE left $(ls "$APPDATA_U/Tamsaron" "$PF" 2>/dev/null | tr '\n' ' ')"
fi

# The desktop's digit setting and short date as the control panel sets them.
locale_test() {
  step "tst_windows_locale under Wine: short date $1, calendar $2"
  wine reg add 'HKCU\Control Panel\International' /v sShortDate /d "$1" /f >/dev/null 2>&1
  wine reg add 'HKCU\Control Panel\International' /v iCalendarType /d "$2" /f >/dev/null 2>&1
  wineserver -w
  local log="$OUT/tst_windows_locale-$2.txt"
  if TAMSARON_EXPECT_DATE="$3" TAMSARON_EXPECT_YEAR="$4" TAMSARON_WINE_PREFIX="$WINEPREFIX" QT_QPA_PLATFORM=offscreen \
       timeout 300 "$ROOT/scripts/windows/wine-run.sh" "$WIN_BUILD/tests/tst_windows_locale.exe" \
       -o "$(winepath -w "$log")",txt >/dev/null 2>&1; then
    pass "dates show as $3, numbers in 0-9: $(grep -E '^Totals' "$log")"
  else
    fail "tst_windows_locale ($1, $2): $(grep -E '^Totals' "$log" 2>/dev/null || echo 'did not finish'), see $log"
  fi
  grep -m1 'system locale' "$log" | sed 's/^/       /' || true
}
locale_test dd/MM/yyyy 1 04/06/2026 2026
locale_test d/M/yyyy 7 4/6/2569 2569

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
