#!/usr/bin/env bash
# Installs the Debian package on this machine, as a user would (apt-get install ./tamsaron_….deb,
# which also brings what it depends on), and checks that the installed program starts, from its
# desktop entry's command, with the first-run connection dialog under a private X server. Not
# part of ./test: it changes the machine.
#
#   scripts/install-deb.sh [PACKAGE.deb] [--remove]    (builds the package when none is given;
#                                                      --remove takes it off again at the end)
#   TAMSARON_DISPLAY=:N   the X display to start Xvfb on (default :98)
#   TAMSARON_APT_OPTIONS  extra apt-get options, e.g. --no-install-recommends on a build machine
#                         that should not get a keyring daemon
set -euo pipefail
source "$(dirname "$0")/lib.sh"

deb="" remove=0
for a in "$@"; do
  case "$a" in
    --remove) remove=1 ;;
    *.deb) deb="$(readlink -f "$a")" ;;
    *) echo "unknown argument $a" >&2; exit 2 ;;
  esac
done
[ -n "$deb" ] || deb="$(bash "$ROOT/scripts/package-deb.sh" | tail -1)"

# dpkg has one lock; another installation may hold it for a while.
for i in $(seq 1 60); do
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q ${TAMSARON_APT_OPTIONS:-} "$deb" && break
  [ "$i" = 60 ] && { echo "apt-get could not install $deb" >&2; exit 1; }
  sleep 5
done

fail() { echo "FAIL: $*" >&2; exit 1; }
entry=/usr/share/applications/tamsaron.desktop
[ -f "$entry" ] || fail "no $entry"
cmd="$(sed -n 's/^Exec=//p' "$entry")"
command -v "$cmd" >/dev/null || fail "the desktop entry's command '$cmd' is not on the PATH"
[ -f /usr/share/icons/hicolor/256x256/apps/tamsaron.png ] || fail "no icon"
[ -f /usr/share/tamsaron/schema.sql ] || fail "no schema.sql"

install_packages xvfb xdotool
display="${TAMSARON_DISPLAY:-:98}"
home="$(mktemp -d /tmp/tamsaron-install.XXXXXX)"
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
trap 'kill "$app" "$xpid" 2>/dev/null || true; rm -rf "$home"' EXIT
sleep 1
# A new user: an empty home, no settings file.
env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$display" LANG=th_TH.UTF-8 "$cmd" >"$home/out.log" 2>&1 &
app=$!
found=""
for i in $(seq 1 100); do
  for w in $(DISPLAY="$display" xdotool search --onlyvisible --class tamsaron 2>/dev/null || true); do
    [ "$(DISPLAY="$display" xdotool getwindowname "$w")" = "ตั้งค่าการเชื่อมต่อฐานข้อมูล" ] && found="$w"
  done
  [ -n "$found" ] && break
  kill -0 "$app" 2>/dev/null || { cat "$home/out.log"; fail "the program ended without showing the dialog"; }
  sleep 0.1
done
[ -n "$found" ] || { cat "$home/out.log"; fail "no first-run dialog"; }
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' tamsaron); '$cmd' shows the first-run dialog"
kill "$app"
wait "$app" 2>/dev/null || true
if [ "$remove" = 1 ]; then as_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q tamsaron >/dev/null; echo "removed again"; fi
