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

shots_begin long
shots_server
root=(mariadb --no-defaults --socket="$SOCK" -uroot --default-character-set=utf8mb4 tamsaron)
project="$("${root[@]}" -N -e "select project_id from projects where closed_project = 0 order by project_code limit 1")"
"${root[@]}" -e "insert into receive (project_id, receive_date, receive_value, receive_user, receive_text)
  select $project, curdate(), (seq mod 99991) * 10 + 0.25, 'admin', concat('ค่างวดงานที่ ', seq)
  from seq_1_to_1000000"
shots_display "$NUM"

mkdir -p "$OUT"
XDG_CONFIG_HOME="$TMP/config" "$PROGRAM" &
pids+=($!)
main="$(window "ระบบงาน Tamsaron")"
ledger="$(tile_ledger "$main" "รายละเอียดการับเงิน")"
# Soon after the window came up, with most of the million rows still to come.
sleep "${TAMSARON_SHOT_DELAY:-0.7}"
import -frame -window "$ledger" -resize "900x>" -colors 128 "PNG8:$OUT/long-ledger-loading.png"
echo "$OUT/long-ledger-loading.png"
