#!/usr/bin/env bash
# Exports that must fail without harm: onto a full file system (a small tmpfs of its own, when
# this machine lets it mount one), into a folder the user may not write, over a read-only file.
# Each time the export must say why, the workbook already there must keep every byte, and no
# temporary file may stay behind. Where the test runs as root, the user-side cases run as
# "nobody", since root may write anywhere.
# Usage: export-faults.sh BENCH (tamsaron-bench, whose `export` writes through the program's writer)
set -uo pipefail
BENCH="$1"
WORK="$(mktemp -d /tmp/tamsaron-drill-export.XXXXXX)"
chmod 755 "$WORK"
MOUNTED=""
cleanup() {
  [ -n "$MOUNTED" ] && umount "$MOUNTED" 2>/dev/null
  chmod -R u+rwX "$WORK" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 777 "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"

injected=0
failures=0
OLD_ROWS=3000 # rows of the workbook each case must leave alone
checked=0     # rows of old workbooks found whole afterwards
lost=0        # rows of old workbooks that changed
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The same workbook for the same rows: the old file each case must leave alone.
"$BENCH" export --rows=$OLD_ROWS --out="$WORK/good.xls" >/dev/null 2>&1 || { echo "FAIL: cannot write a first workbook" >&2; exit 1; }

# refused WHAT FOLDER TARGET EXPECTED-TEXT [runner...] -- ROWS
# Runs the export of ROWS rows onto TARGET and checks that it failed with EXPECTED-TEXT, that
# TARGET (when it was there) is byte for byte as before and FOLDER lists what it listed before.
refused() {
  local what="$1" folder="$2" target="$3" expected="$4"; shift 4
  local runner=()
  while [ "$1" != "--" ]; do runner+=("$1"); shift; done
  local rows="$2"
  injected=$((injected + 1))
  local before after sum_before="" sum_after=""
  before="$(ls -A "$folder" 2>/dev/null)"
  [ -e "$target" ] && sum_before="$(sha256sum < "$target")"
  local out status
  out="$("${runner[@]}" "$BENCH" export --rows="$rows" --out="$target" 2>&1)"
  status=$?
  after="$(ls -A "$folder" 2>/dev/null)"
  [ -e "$target" ] && sum_after="$(sha256sum < "$target")"
  if [ $status -eq 0 ]; then fail "$what: the export reported success"; return; fi
  case "$out" in *"$expected"*) ;; *) fail "$what: the message does not say \"$expected\": $out" ;; esac
  if [ "$sum_before" != "$sum_after" ]; then
    fail "$what: the workbook that was there changed"
    lost=$((lost + OLD_ROWS))
  elif [ -n "$sum_before" ]; then
    checked=$((checked + OLD_ROWS))
  fi
  [ "$before" = "$after" ] || fail "$what: the folder changed: [$before] -> [$after]"
  echo "ok: $what: ${out##*: บันทึกไฟล์ไม่สำเร็จ: }"
}

# 1. A full file system.
full="$WORK/full"
mkdir -p "$full"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=2m,mode=0777 tamsaron-drill "$full" 2>/dev/null; then
  MOUNTED="$full"
  cp "$WORK/good.xls" "$full/รายรับ.xls"
  fill_to() { # leaves about $1 KiB free
    rm -f "$full/filler"
    dd if=/dev/zero of="$full/filler" bs=4k 2>/dev/null
    [ "$1" -gt 0 ] && truncate -s "-$1K" "$full/filler"
    sync
  }
  fill_to 0
  refused "full disk, a workbook that fits in the file's buffer" "$full" "$full/รายรับ.xls" "ดิสก์เต็ม" -- 5
  refused "full disk, a large workbook" "$full" "$full/รายรับ.xls" "ดิสก์เต็ม" -- 40000
  fill_to 96
  refused "96 KiB left, the workbook stops half way" "$full" "$full/รายรับ.xls" "ดิสก์เต็ม" -- 40000
  refused "96 KiB left, a new file" "$full" "$full/ใหม่.xls" "ดิสก์เต็ม" -- 40000
  fill_to 0
  refused "the temporary folder on the full disk" "$full" "$WORK/good.xls" "ดิสก์เต็ม" env TMPDIR="$full" -- 40000
else
  echo "skipped: full disk (no tmpfs can be mounted here; tst_xls bufferedDeviceFails stands in)"
fi

# 2 and 3. The user's own rights: as "nobody" where this runs as root.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    owner=65534:65534
  else
    echo "skipped: folder and file rights (no setpriv to drop root)"
  fi
else
  owner="$(id -u):$(id -g)"
fi
if [ "$(id -u)" -ne 0 ] || [ ${#as_user[@]} -gt 0 ]; then
  locked="$WORK/locked"
  mkdir -p "$locked"
  cp "$WORK/good.xls" "$locked/รายรับ.xls"
  chown "$owner" "$locked/รายรับ.xls"
  chmod 644 "$locked/รายรับ.xls"
  chmod 555 "$locked"
  [ "$(id -u)" -eq 0 ] && chown root:root "$locked" && chmod 755 "$locked"
  refused "a folder without write permission, a new file" "$locked" "$locked/ใหม่.xls" "บันทึกไฟล์ไม่สำเร็จ" "${as_user[@]}" -- 3000
  refused "a folder without write permission, over a writable file" "$locked" "$locked/รายรับ.xls" "บันทึกไฟล์ไม่สำเร็จ" "${as_user[@]}" -- 3000

  open="$WORK/open"
  mkdir -p "$open"
  cp "$WORK/good.xls" "$open/รายรับ.xls"
  chown -R "$owner" "$open"
  chmod 444 "$open/รายรับ.xls"
  refused "over a read-only file" "$open" "$open/รายรับ.xls" "อ่านอย่างเดียว" "${as_user[@]}" -- 3000
  [ "$(id -u)" -eq 0 ] && refused "over a read-only file, as root" "$open" "$open/รายรับ.xls" "อ่านอย่างเดียว" -- 3000
fi

echo "drill export faults: $injected faults injected, $failures files harmed or failures reported as success"
# One line for the test run's summary: name, faults injected, rows checked, rows lost or doubled.
[ -n "${TAMSARON_TEST_TMP:-}" ] && echo "export_faults $injected $checked $lost" >> "$TAMSARON_TEST_TMP/drills.log"
[ $failures -eq 0 ]
