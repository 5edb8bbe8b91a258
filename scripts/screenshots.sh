#!/usr/bin/env bash
# Takes the README's pictures of the program under a private X server (Xvfb) from the sample
# data: the first-run connection dialog, the launcher, the project list, the project dialog and
# a receipt ledger (also sorted, with every row selected and the sum of the selection), the
# project list maximised and narrowed (its frozen columns), the grid's column menu and a
# payment ledger, as small PNGs in docs/images/. Starts and stops its own MariaDB and X server.
#
#   scripts/screenshots.sh [DISPLAY_NUMBER]      (default 99)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

install_packages "${PACKAGES[@]}" xvfb xdotool imagemagick openbox wmctrl

NUM="${1:-99}"
BUILD="${TAMSARON_BUILD_DIR:-$ROOT/build}"
OUT="$ROOT/docs/images"
build "$BUILD" >/dev/null
PROGRAM="$BUILD/app/tamsaron"

shots_begin shots
# A server speaking TLS, as the office's does, so the pictures show an encrypted session.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tamsaron screenshots CA" \
  -keyout "$TMP/ca.key" -out "$TMP/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$TMP/server.key" -out "$TMP/server.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >"$TMP/server.ext"
openssl x509 -req -in "$TMP/server.csr" -CA "$TMP/ca.pem" -CAkey "$TMP/ca.key" -CAcreateserial -days 2 \
  -extfile "$TMP/server.ext" -out "$TMP/server.pem" 2>/dev/null
shots_server --ssl-ca="$TMP/ca.pem" --ssl-cert="$TMP/server.pem" --ssl-key="$TMP/server.key"
mkdir -p "$TMP/first"
shots_display "$NUM"

shot() { # shot WINDOW_ID NAME MAXWIDTH: the window, scaled down, in few colours
  sleep 0.8
  import -frame -window "$1" -resize "$3x>" -colors 128 "PNG8:$OUT/$2.png"
  echo "$OUT/$2.png"
}

mkdir -p "$OUT"

# The first run: no settings file.
XDG_CONFIG_HOME="$TMP/first" "$PROGRAM" &
first=$!
pids+=($first)
w="$(window "ตั้งค่าการเชื่อมต่อฐานข้อมูล")"
xdotool windowactivate --sync "$w" 2>/dev/null || true
xdotool type --delay 20 "127.0.0.1"
key "$w" Tab ctrl+a
xdotool type --delay 20 "$PORT"
key "$w" Tab Tab Tab
# the password goes to the keyboard from standard input, never on a command line
printf '%s' "$password" | xdotool type --delay 10 --file -
# past "การเข้ารหัส" (its default) and "จำรหัสผ่าน" to "ทดสอบการเชื่อมต่อ"
key "$w" Tab Tab Tab space
sleep 1
shot "$w" connection-dialog 480
kill "$first" 2>/dev/null || true

# The program as it starts with settings in place.
XDG_CONFIG_HOME="$TMP/config" "$PROGRAM" &
pids+=($!)
main="$(window "ระบบงาน Tamsaron")"
shot "$main" launcher 800
key "$main" Return
list="$(window "รายละเอียดโครงการ")"
shot "$list" project-list 900
# Maximised on the 1366 x 768 screen every column shows.
wmctrl -i -r "$list" -b add,maximized_vert,maximized_horz
sleep 1
shot "$list" project-list-maximised 1366
wmctrl -i -r "$list" -b remove,maximized_vert,maximized_horz
sleep 0.5
# Narrowed and scrolled to its last column, the id, code and name stay on the left.
wmctrl -i -r "$list" -e 0,-1,-1,760,540
sleep 0.5
key "$list" Right Right Right Right Right Right Right Right Right Right Right Right
shot "$list" project-list-frozen 760
key "$list" Home
wmctrl -i -r "$list" -e 0,-1,-1,1225,754
sleep 0.5
# a row's double click opens the project dialog
xdotool mousemove --window "$list" 200 "${TAMSARON_SHOT_ROW_Y:-205}" click --repeat 2 --delay 80 1
sleep 0.5
edit="$(window "แก้ไขโครงการ" 2>/dev/null || window "ActEdit")"
shot "$edit" project-dialog 700
key "$edit" Escape
key "$list" Escape
sleep 0.5
ledger="$(tile_ledger "$main" "รายละเอียดการับเงิน")" || exit 1
shot "$ledger" receipt-ledger 900
# The last 60 days (Ctrl+D), sorted by the amount, largest first, every row selected (Ctrl+A).
key "$ledger" ctrl+d
range="$(window "ค้นหา")"
from="$(date -d '-60 day' +%-d/%-m/)$(($(date -d '-60 day' +%Y) + 543))"
key "$range" ctrl+a
xdotool type --delay 20 "$from"
key "$range" Tab Tab Return
sleep 1
header_y="${TAMSARON_SHOT_HEADER_Y:-163}"
xdotool mousemove --window "$ledger" "${TAMSARON_SHOT_AMOUNT_X:-300}" "$header_y" click 1
sleep 0.3
xdotool mousemove --window "$ledger" "${TAMSARON_SHOT_AMOUNT_X:-300}" "$header_y" click 1
key "$ledger" ctrl+a
shot "$ledger" ledger-sorted-selection 900
# The header's menu of the columns.
xdotool mousemove --window "$ledger" 500 "$header_y" click 3
sleep 0.8
import -window root -resize "900x>" -colors 128 "PNG8:$OUT/column-menu.png"
echo "$OUT/column-menu.png"
key "$ledger" Escape
key "$ledger" Escape
# The payment ledger of the first project: category, payment type and requisition number.
sleep 0.5
payments="$(tile_ledger "$main" "รายละเอียดการจ่ายเงิน")" || exit 1
# Maximised, and scrolled to the last columns (End in the rows).
wmctrl -i -r "$payments" -b add,maximized_vert,maximized_horz
sleep 1
key "$payments" End
shot "$payments" payment-ledger 1100
key "$payments" Escape
