#!/usr/bin/env bash
# Installs what is missing, checks the format, builds with GCC and warnings as errors, starts a
# throwaway MariaDB, runs every test through CTest, then again in a clang build with
# AddressSanitizer (leak detection on) and UndefinedBehaviorSanitizer.
# The server is stopped whatever happens. Extra arguments go to ctest (for example -R tst_money).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

install_packages "${PACKAGES[@]}"

BUILD="${TAMSARON_BUILD_DIR:-$ROOT/build}"
ASAN_BUILD="${TAMSARON_ASAN_BUILD_DIR:-$ROOT/build-asan}"

echo "== build"
build "$BUILD" -DTAMSARON_WERROR=ON

format_status=0
echo "== format"
cmake --build "$BUILD" --target format-check || {
  format_status=1
  echo "Some files differ from .clang-format; 'cmake --build $BUILD --target format' rewrites them." >&2
}
# Each folder includes only from the layers below it (the build's include paths alone would let
# a folder reach the shell's headers through the core's).
layers_status=0
echo "== layers"
python3 "$ROOT/scripts/check-layers.py" || layers_status=1
if [ "${TAMSARON_SKIP_ASAN:-0}" != 1 ]; then
  echo "== sanitizer build (clang)"
  # A folder configured with another compiler starts afresh.
  if [ -f "$ASAN_BUILD/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$ASAN_BUILD/CMakeCache.txt"; then
    rm -rf "$ASAN_BUILD/CMakeCache.txt" "$ASAN_BUILD/CMakeFiles"
  fi
  BUILD_TYPE=Debug build "$ASAN_BUILD" -DCMAKE_CXX_COMPILER=clang++ -DTAMSARON_WERROR=ON -DTAMSARON_SANITIZE=ON
fi

TMP="$(mktemp -d /tmp/tamsaron-test.XXXXXX)"
SOCK="$TMP/mysqld.sock"
PORT="$(free_port)"
WM_PIDS=()
cleanup() {
  local p
  for p in "${WM_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  db_stop "$TMP/data" "$SOCK"
  rm -rf "$TMP"
}
trap cleanup EXIT

echo "== database"
db_init "$TMP/data"
db_start "$TMP/data" "$SOCK" "$PORT"

export TAMSARON_TEST_SOCKET="$SOCK" TAMSARON_TEST_PORT="$PORT" TAMSARON_TEST_TMP="$TMP"

# A private X server with a real window manager, for the tests of where the keyboard goes between
# windows (tst_focus_wm); they run offscreen when either cannot start. The server picks a free
# display itself, so parallel runs do not collide.
WM_DISPLAY=""
if command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xdotool >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$TMP/xdisplay" >"$TMP/xvfb.log" 2>&1 &
  WM_PIDS+=("$!")
  for _ in $(seq 1 50); do [ -s "$TMP/xdisplay" ] && break; sleep 0.1; done
  if [ -s "$TMP/xdisplay" ]; then
    WM_DISPLAY=":$(tr -dc 0-9 <"$TMP/xdisplay")"
    DISPLAY="$WM_DISPLAY" openbox >"$TMP/openbox.log" 2>&1 &
    WM_PIDS+=("$!")
    sleep 1
    echo "== X server $WM_DISPLAY with openbox for the focus tests"
  fi
fi
JOBS="${TAMSARON_TEST_JOBS:-$(( $(nproc) > 8 ? 8 : $(nproc) ))}"

status=0
echo "== tests"
(cd "$BUILD" && TAMSARON_TEST_WM_DISPLAY="$WM_DISPLAY" ctest --output-on-failure -j"$JOBS" "$@") || status=1
if [ "${TAMSARON_SKIP_ASAN:-0}" != 1 ]; then
  echo "== tests under AddressSanitizer (with leak detection) and UndefinedBehaviorSanitizer"
  (cd "$ASAN_BUILD" && ctest --output-on-failure -j"$JOBS" "$@") || status=1
fi
# Each fuzzer for a minute, all at once, from its corpus in tests/fuzz/<name>/ (new inputs go to a
# scratch folder); a crash case is kept in that folder for the next run.
if [ "${TAMSARON_SKIP_ASAN:-0}" != 1 ] && [ "${TAMSARON_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzzers, ${TAMSARON_FUZZ_SECONDS:-60} s each"
  pids=()
  for f in "$ASAN_BUILD"/tests/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    name="$(basename "$f")"
    mkdir -p "$TMP/corpus/$name"
    ASAN_OPTIONS=detect_leaks=0 "$f" -max_total_time="${TAMSARON_FUZZ_SECONDS:-60}" -timeout=10 \
      -artifact_prefix="$ROOT/tests/fuzz/$name/" "$TMP/corpus/$name" "$ROOT/tests/fuzz/$name" \
      >"$TMP/$name.log" 2>&1 &
    pids+=("$!:$name")
  done
  for entry in "${pids[@]}"; do
    if wait "${entry%%:*}"; then
      echo "   ${entry#*:}: $(grep -o 'Done [0-9]* runs' "$TMP/${entry#*:}.log" | tail -1)"
    else
      echo "   ${entry#*:} FAILED:"; tail -30 "$TMP/${entry#*:}.log"; status=1
    fi
  done
fi
# The drills log one line each (name, faults injected, rows checked, rows lost or doubled).
if [ -s "$TMP/drills.log" ]; then
  awk '{ n++; f += $2; r += $3; l += $4 }
       END { printf "== drills: %d run, %d faults injected, %d rows checked, %d rows lost or doubled\n", n, f, r, l;
             exit l > 0 }' "$TMP/drills.log" || status=1
else
  echo "== drills: none run"
fi
[ $format_status -eq 0 ] || { echo "== the format check failed (see above)" >&2; status=1; }
[ $layers_status -eq 0 ] || { echo "== an include runs up the layers (see above)" >&2; status=1; }
exit $status
