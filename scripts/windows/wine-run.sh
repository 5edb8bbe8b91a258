#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, its DLLs found where they were built: the
# build's emulator for the tools it runs (the icon writer) and for test programs.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/common.sh"
wine_prefix "${TAMSARON_WINE_PREFIX:-$CACHE/wine-build}"
WINEPATH="$(windows_dll_dirs | while read -r d; do winepath -w "$d" 2>/dev/null; done | paste -sd';')"
export WINEPATH QT_PLUGIN_PATH="$(winepath -w "$PREFIX/plugins" 2>/dev/null)"
exec wine "$@"
