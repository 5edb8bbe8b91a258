#!/usr/bin/env bash
# Takes the README's picture of a receipt ledger of 1,000,000 rows while its rows come in: the
# first rows shown, the progress line "กำลังอ่านข้อมูล N รายการ…" with "ยกเลิก", the footer's "…".
# The sample data, then a million receipts of today for the first project the chooser lists,
# under a private X server and MariaDB that it starts and stops.
#
#   scripts/screenshot-long-list.sh [DISPLAY_NUMBER]      (default 98)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

install_packages "${PACKAGES[@]}" xvfb xdotool imagemagick openbox

NUM="${1:-98}"
BUILD="${TAMSARON_BUILD_DIR:-$ROOT/build}"
OUT="$ROOT/docs/images"
build "$BUILD" >/dev/null
PROGRAM="$BUILD/app/tamsaron"

TMP="$(mktemp -d /tmp/tamsaron-long.XXXXXX)"
SOCK="$TMP/mysqld.sock"
PORT="$(free_port)"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  db_stop "$TMP/data" "$SOCK"
  rm -rf "$TMP"
}
trap cleanup EXIT

db_init "$TMP/data"
db_start "$TMP/data" "$SOCK" "$PORT"
password="$(random_password)"
db_sample "$SOCK" "$password"
root=(mariadb --no-defaults --socket="$SOCK" -uroot --default-character-set=utf8mb4 tamsaron)
project="$("${root[@]}" -N -e "select project_id from projects where closed_project = 0 order by project_code limit 1")"
"${root[@]}" -e "insert into receive (project_id, receive_date, receive_value, receive_user, receive_text)
  select $project, curdate(), (seq mod 99991) * 10 + 0.25, 'admin', concat('ค่างวดงานที่ ', seq)
  from seq_1_to_1000000"
(umask 077 && printf '[client]\npassword=%s\n' "$password" >"$TMP/client.cnf")
mkdir -p "$TMP/config/Tamsaron"
printf '[connection]\nserver=127.0.0.1\nport=%s\ndatabase=tamsaron\nusername=apps\noption_file=%s\n' \
  "$PORT" "$TMP/client.cnf" >"$TMP/config/Tamsaron/tamsaron.ini"

Xvfb ":$NUM" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$NUM"
sleep 1
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
export LANG=th_TH.UTF-8

# window TITLE: the id of the program's visible window with exactly that title, waiting for it.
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
key() { xdotool windowactivate --sync "$1" 2>/dev/null || true; xdotool key --delay 60 "${@:2}"; sleep 0.4; }

mkdir -p "$OUT"
XDG_CONFIG_HOME="$TMP/config" "$PROGRAM" &
pids+=($!)
main="$(window "ระบบงาน Tamsaron")"
key "$main" Tab Return
chooser="$(window "ค้นหาโครงการ")"
# the first project, focused in the rows, chosen by Enter
key "$chooser" Return
ledger="$(window "รายละเอียดการับเงิน")"
# Soon after the window came up, with most of the million rows still to come.
sleep "${TAMSARON_SHOT_DELAY:-0.7}"
import -frame -window "$ledger" -resize "900x>" -colors 128 "PNG8:$OUT/long-ledger-loading.png"
echo "$OUT/long-ledger-loading.png"
