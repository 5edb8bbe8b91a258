#!/usr/bin/env bash
# Builds tamsaron-bench (RelWithDebInfo), starts a private MariaDB in a temporary folder, runs
# `tamsaron-bench run` against it with the given extra arguments (for example --quick) and stops
# the server again, whatever happens. Windows are timed on a display of the bench's own (Xvfb and
# openbox) when they are installed and DISPLAY is unset; --platform=offscreen forces Qt's offscreen
# platform.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"

install_packages "${PACKAGES[@]}"
BUILD="${TAMSARON_BUILD_DIR:-$ROOT/build}"
build "$BUILD" >/dev/null

TMP="$(mktemp -d /tmp/tamsaron-bench.XXXXXX)"
SOCK="$TMP/mysqld.sock"
cleanup() { db_stop "$TMP/data" "$SOCK"; rm -rf "$TMP"; }
trap cleanup EXIT
db_init "$TMP/data"
db_start "$TMP/data" "$SOCK" "$(free_port)"

"$BUILD/bench/tamsaron-bench" run --socket="$SOCK" --user=root "$@"
