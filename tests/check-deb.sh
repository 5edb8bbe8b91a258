#!/usr/bin/env bash
# Builds the Debian package from a build folder into a temporary folder and checks what it holds
# and needs, without installing it: check-deb.sh BUILD_DIR VERSION
set -euo pipefail
build="$1" version="$2"
out="$(mktemp -d "${TAMSARON_TEST_TMP:-/tmp}/deb.XXXXXX")"
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1) ||
  { cat "$out/cpack.log"; fail "cpack did not build the package"; }
deb="$out/tamsaron_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$out"; fail "no $deb"; }

contents="$(dpkg-deb --contents "$deb" | awk '{print $6}')"
expect=(./usr/bin/tamsaron ./usr/share/applications/tamsaron.desktop ./usr/share/tamsaron/schema.sql
        ./usr/share/tamsaron/upgrade/001-company.sql
        ./usr/share/doc/tamsaron/copyright ./usr/share/doc/tamsaron/Tamsaron.txt ./usr/share/doc/tamsaron/Qt.txt
        ./usr/share/doc/tamsaron/MariaDB-Connector-C.txt)
for n in 16 22 24 32 48 64 128 256; do expect+=("./usr/share/icons/hicolor/${n}x${n}/apps/tamsaron.png"); done
for f in "${expect[@]}"; do grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"; done
# nothing of the build's own tools or tests
if grep -E 'tst_|tamsaron-icons|tamsaron-bench' <<<"$contents"; then fail "the package holds build tools or tests"; fi

depends="$(dpkg-deb -f "$deb" Depends)"
for d in fonts-thai-tlwg libqt6widgets6 libqt6keychain1 libmariadb3 libc6; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = tamsaron ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "wrong architecture"

# the desktop entry as installed
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/tamsaron.desktop >"$out/entry"
for line in 'Type=Application' 'Name=Tamsaron' 'Name[th]=ระบบงาน Tamsaron' 'Exec=tamsaron' 'Icon=tamsaron' \
            'Categories=Office;Finance;' 'Terminal=false'; do
  grep -qxF "$line" "$out/entry" || fail "the desktop entry lacks $line"
done
# Debian's copyright file in its machine-readable form
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tamsaron/copyright >"$out/copyright"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$out/copyright" ||
  fail "the copyright file is not in Debian's format"
grep -q '^Copyright: .*Tamsaron developers' "$out/copyright" || fail "the copyright file names no copyright holder"
# the icons are the sizes their folders say
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$out" ./usr/share/icons
for n in 16 48 256; do
  file "$out/usr/share/icons/hicolor/${n}x${n}/apps/tamsaron.png" | grep -q "PNG image data, $n x $n" ||
    fail "the ${n}x${n} icon is not a $n x $n PNG"
done
echo "package $deb: ${#expect[@]} files checked; Depends: $depends"
