#!/usr/bin/env bash
# Builds Tamsaron for 64-bit Windows on Debian 12 and writes dist/Tamsaron-<version>-setup.exe.
#
# Qt (qtbase) and the MariaDB client library are cross-built once from Debian's own source
# packages into ${XDG_CACHE_HOME:-$HOME/.cache}/tamsaron-windows; later runs reuse them and only
# rebuild the program. (Passwords go to Windows' Credential Manager through its own calls, so no
# QtKeychain is needed there.) TAMSARON_BUILD_JOBS caps the parallel compile jobs (default: every core).
#   scripts/windows/build.sh           everything, then the setup program
#   scripts/windows/build.sh --deps    only the cross-built libraries
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/common.sh"

JOBS="${TAMSARON_BUILD_JOBS:-$(nproc)}"
SRC="$CACHE/src"          # downloaded and unpacked source packages
WORK="$CACHE/build"       # their build folders
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"

say() { printf '\n== %s (%s)\n' "$*" "$(date -u +%H:%M:%S)"; }

# Source packages come from the archive the machine already uses: a deb-src entry is derived
# from its existing deb entry when there is none.
ensure_deb_src() {
  if grep -qsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/*; then
    return 0
  fi
  local entry
  entry="$(grep -lsE '^Types:.*\bdeb\b' /etc/apt/sources.list.d/*.sources | head -n1 || true)"
  if [ -n "$entry" ]; then
    sed -E 's/^Types:.*/Types: deb-src/' "$entry" | as_root tee /etc/apt/sources.list.d/tamsaron-deb-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list | as_root tee /etc/apt/sources.list.d/tamsaron-deb-src.list >/dev/null
  else
    echo "No apt source entry to derive a deb-src entry from." >&2; exit 1
  fi
  as_root apt-get update -q
}

# fetch PACKAGE: downloads Debian's source package into $SRC once.
fetch() {
  local pkg="$1"
  if ! ls "$SRC/${pkg}"_*.dsc >/dev/null 2>&1; then
    ensure_deb_src
    # The newest version the archive lists first; an older one when its files are not there.
    local ver
    for ver in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -rV | uniq); do
      (cd "$SRC" && apt-get source --download-only -q "$pkg=$ver") && return 0
      rm -f "$SRC/${pkg}"_*.dsc
    done
    echo "Debian's source package $pkg could not be downloaded." >&2; exit 1
  fi
}

# unpack_debian PACKAGE DIR: the source with Debian's patches applied.
unpack_debian() {
  local pkg="$1" dir="$2"
  if [ ! -d "$dir" ]; then
    (cd "$SRC" && dpkg-source --no-check -x "$(ls "${pkg}"_*.dsc | head -n1)" "$dir" >/dev/null)
  fi
}

cmake_cross() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" "$@"
}

# The authentication plugins a MySQL 8 or MariaDB server may ask for are built into the library:
# the program ships no plugin folder. Clear-text passwords and the interactive dialog stay out.
build_mariadb_client() {
  [ -f "$PREFIX/.mariadb-client-2" ] && return 0
  say "MariaDB client library"
  fetch mariadb
  local tarball dir
  tarball="$(ls "$SRC"/mariadb_*.orig.tar.gz | head -n1)"
  dir="$(basename "$tarball" .orig.tar.gz)"; dir="${dir/_/-}"
  [ -d "$SRC/$dir/libmariadb" ] || tar xzf "$tarball" -C "$SRC" "$dir/libmariadb"
  rm -rf "$WORK/libmariadb"
  cmake_cross -S "$SRC/$dir/libmariadb" -B "$WORK/libmariadb" \
    -DWITH_SSL=SCHANNEL -DWITH_UNIT_TESTS=OFF -DWITH_CURL=OFF -DWITH_EXTERNAL_ZLIB=OFF \
    -DCLIENT_PLUGIN_CACHING_SHA2_PASSWORD=STATIC -DCLIENT_PLUGIN_SHA256_PASSWORD=STATIC \
    -DCLIENT_PLUGIN_CLIENT_ED25519=STATIC -DCLIENT_PLUGIN_DIALOG=OFF \
    -DCLIENT_PLUGIN_MYSQL_CLEAR_PASSWORD=OFF
  cmake --build "$WORK/libmariadb" -j"$JOBS"
  cmake --install "$WORK/libmariadb" >/dev/null
  touch "$PREFIX/.mariadb-client-2"
}

# Debian's qtbase has no Wintab headers (not free software): the Windows platform plugin is
# built without its Wintab tablet support, and the Direct2D platform plugin (the same files) not
# at all. Tablets still work through the Windows pointer API.
patch_qtbase() {
  local q="$1"
  [ -f "$q/.tamsaron-patched" ] && return 0
  sed -i '/qwindowstabletsupport\.cpp/d' "$q/src/plugins/platforms/windows/CMakeLists.txt"
  sed -i 's/^\( *\)add_subdirectory(direct2d)/\1# add_subdirectory(direct2d)/' "$q/src/plugins/platforms/CMakeLists.txt"
  sed -i '/# *include "qwindowstabletsupport.h"/d' "$q/src/plugins/platforms/windows/qwindowspointerhandler.cpp"
  sed -i 's/QT_CONFIG(tabletevent)/0/' "$q/src/plugins/platforms/windows/qwindowscontext.cpp"
  touch "$q/.tamsaron-patched"
}

# Core, Gui, Widgets, PrintSupport and Test with the Windows platform plugin and style; the
# program talks to the server through the client library alone, so no Qt SQL and no network.
build_qt() {
  [ -f "$PREFIX/.qtbase" ] && return 0
  say "Qt (qtbase) for Windows"
  fetch qt6-base
  local q="$SRC/qtbase"
  unpack_debian qt6-base "$q"
  patch_qtbase "$q"
  cmake_cross -S "$q" -B "$WORK/qtbase" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF
  cmake --build "$WORK/qtbase" -j"$JOBS"
  cmake --install "$WORK/qtbase" >/dev/null
  touch "$PREFIX/.qtbase"
  rm -rf "$WORK/qtbase" # 1.9 GB of objects no later run reads
}

# The program, its bench and the test programs that need no database server, with the CMake
# files of the Linux build. Tools the build runs (the icon writer) run under Wine.
build_program() {
  say "Tamsaron for Windows"
  cmake -G Ninja -S "$ROOT" -B "$WIN_BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$PREFIX" -DTAMSARON_WERROR=ON \
    -DTAMSARON_MARIADB_LIBRARY="$PREFIX/lib/mariadb/liblibmariadb.dll.a" \
    -DTAMSARON_MARIADB_INCLUDE_DIR="$PREFIX/include/mariadb" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/scripts/windows/wine-run.sh" >/dev/null
  cmake --build "$WIN_BUILD" -j"$JOBS" --target tamsaron tamsaron-bench tst_money tst_credentials tst_windows_locale
}

# dll_imports FILE: the DLL names FILE imports, lower-cased.
dll_imports() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'
}

# find_dll NAME: the DLL of that name among the build's, or nothing for Windows' own.
find_dll() {
  local d f
  while read -r d; do
    for f in "$d"/*.dll; do
      [ "$(basename "$f" | tr 'A-Z' 'a-z')" = "$1" ] && { echo "$f"; return 0; }
    done
  done < <(windows_dll_dirs)
  return 0
}

# The installation folder: the program, the Qt plugins it loads, and every DLL these import
# that Windows does not bring, found by following the imports.
stage() {
  STAGE="$WIN_BUILD/stage"
  rm -rf "$STAGE"
  mkdir -p "$STAGE/platforms" "$STAGE/styles"
  cp "$WIN_BUILD/app/tamsaron.exe" "$ROOT/data/schema.sql" "$STAGE/"
  # Beside the schema, as the program names them: the statements that bring an older database
  # up to it (the company table).
  cp -r "$ROOT/data/upgrade" "$STAGE/"
  cp "$PREFIX/plugins/platforms/qwindows.dll" "$STAGE/platforms/"
  cp "$PREFIX/plugins/styles/qwindowsvistastyle.dll" "$STAGE/styles/"
  local queue seen="" f name dll
  mapfile -t queue < <(find "$STAGE" -name '*.exe' -o -name '*.dll')
  while [ ${#queue[@]} -gt 0 ]; do
    f="${queue[0]}"; queue=("${queue[@]:1}")
    for name in $(dll_imports "$f"); do
      case " $seen " in *" $name "*) continue ;; esac
      seen="$seen $name"
      dll="$(find_dll "$name")"
      [ -n "$dll" ] || continue
      cp "$dll" "$STAGE/"
      queue+=("$STAGE/$(basename "$dll")")
    done
  done
  x86_64-w64-mingw32-strip --strip-unneeded "$STAGE"/*.dll "$STAGE"/*/*.dll "$STAGE/tamsaron.exe"
  stage_licenses "$STAGE/licenses"
}

# The licences of what is shipped, as licenses\ in the program folder: the notices the program
# shows (licenses/ of the source), the full licence texts from the libraries' own sources, the
# components built into Qt with their notices, and Debian's notices of the MinGW runtime.
stage_licenses() {
  local dir="$1" q="$SRC/qtbase" mariadb
  mkdir -p "$dir"
  cp "$ROOT"/licenses/*.txt "$dir/"
  cp "$q/LICENSES/LGPL-3.0-only.txt" "$q/LICENSES/GPL-3.0-only.txt" "$dir/"
  mariadb="$(ls -d "$SRC"/mariadb-*/libmariadb | head -n1)"
  cp "$mariadb/COPYING.LIB" "$dir/LGPL-2.1.txt"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$dir/GCC-runtime-copyright.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$dir/MinGW-w64-copyright.txt"
  /usr/bin/python3 - "$q" "$dir/Qt-third-party.txt" <<'PY'
import glob, json, os, sys
qt, out = sys.argv[1], sys.argv[2]
# Parts of Qt this build leaves out (other platforms, networking, D-Bus, Vulkan, the test library).
skip = ("/android", "/wasm", "/xcb", "/dbus", "/network/", "/vulkan", "VulkanMemoryAllocator",
        "/libpsl", "/pixman", "/gradle", "/forkfd", "/cocoa", "/testlib/")
parts = ["Components of others built into the Qt libraries of the Windows program, with their "
         "licences (from the qt_attribution.json files of Qt's source).\n"]
for path in sorted(glob.glob(qt + "/src/**/qt_attribution.json", recursive=True)):
    if any(s in path for s in skip):
        continue
    with open(path, encoding="utf-8") as f:
        entries = json.loads(f.read(), strict=False)
    for e in entries if isinstance(entries, list) else [entries]:
        head = "%s %s" % (e.get("Name", e.get("Id", "")), e.get("Version", ""))
        parts.append("=" * 78 + "\n" + head.strip() + "\n" + "License: " + e.get("License", "") + "\n")
        if e.get("Copyright"):
            parts.append(e["Copyright"].strip() + "\n")
        files = e.get("LicenseFiles") or ([e["LicenseFile"]] if e.get("LicenseFile") else [])
        for lf in files:
            p = os.path.join(os.path.dirname(path), lf)
            if os.path.isfile(p):
                with open(p, encoding="utf-8", errors="replace") as t:
                    parts.append("\n" + t.read().strip() + "\n")
with open(out, "w", encoding="utf-8", newline="\r\n") as f:
    f.write("\n".join(parts))
PY
}

# The setup program, listing exactly the staged files to install and, in reverse, to remove.
setup_program() {
  say "Setup program"
  local version files unfiles
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WIN_BUILD/CMakeCache.txt")"
  files="$WIN_BUILD/setup-files.nsh"; unfiles="$WIN_BUILD/setup-unfiles.nsh"
  (cd "$STAGE" && find . -type d | sort | sed 's|^\./\?||' | while read -r d; do
     printf 'SetOutPath "$INSTDIR%s"\n' "${d:+\\${d//\//\\}}"
     find "./$d" -maxdepth 1 -type f | sort | while read -r f; do
       printf 'File "%s"\n' "$STAGE/${f#./}"
     done
   done) >"$files"
  (cd "$STAGE" && find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|Delete "$INSTDIR\\&"|'
   find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|RMDir "$INSTDIR\\&"|') >"$unfiles"
  # The licence page: the program's licence, as UTF-8 with a byte order mark and Windows' line ends.
  local license="$WIN_BUILD/setup-license.txt"
  { printf '\xef\xbb\xbf'; sed 's/$/\r/' "$ROOT/licenses/Tamsaron.txt"; } >"$license"
  mkdir -p "$ROOT/dist"
  local out="$ROOT/dist/Tamsaron-$version-setup.exe"
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$STAGE" -DFILES="$files" \
    -DUNFILES="$unfiles" -DICON="$(ls "$WIN_BUILD"/app/icons/tamsaron.ico)" -DOUTFILE="$out" \
    -DLICENSE="$license" -DSIZE_KB="$(du -sk "$STAGE" | cut -f1)" \
    "$ROOT/scripts/windows/tamsaron.nsi"
  echo "Wrote $out ($(du -h "$out" | cut -f1); installs $(du -sh "$STAGE" | cut -f1))"
}

mkdir -p "$SRC" "$WORK" "$PREFIX"
# The Linux build's packages bring Qt's host tools (moc, rcc, uic) and the Linux readers.
install_packages "${PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
build_mariadb_client
build_qt
[ "${1:-}" = "--deps" ] && exit 0
build_program
stage
setup_program
