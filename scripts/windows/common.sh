# Shared by the Windows scripts: where the cross-built libraries live and how a Windows program
# of this build runs under Wine. Sourced, not run.
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lib.sh"

CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/tamsaron-windows"
PREFIX="$CACHE/prefix"    # the Windows builds of Qt and the libraries, installed
WIN_BUILD="${TAMSARON_WINDOWS_BUILD_DIR:-$ROOT/build-windows}"
MINGW_CXX=x86_64-w64-mingw32-g++-posix
export TAMSARON_WINDOWS_PREFIX="$PREFIX"

# The folders a cross-built program finds its DLLs in: Qt, the client library, MinGW's runtime.
windows_dll_dirs() {
  printf '%s\n' "$PREFIX/bin" "$PREFIX/lib/mariadb" \
    "$(dirname "$($MINGW_CXX -print-file-name=libstdc++-6.dll)")" \
    "$(cd "$(dirname "$($MINGW_CXX -print-file-name=libwinpthread-1.dll)")" && pwd)"
}

# wine_prefix DIR: a Wine prefix of its own, created on first use. Mono and Gecko are not
# offered: nothing here needs them.
wine_prefix() {
  export WINEPREFIX="$1" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
}
