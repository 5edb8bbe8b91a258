#!/usr/bin/env bash
# Builds the Debian package of the program: a release build in build-deb/ (or
# $TAMSARON_DEB_BUILD_DIR), then CPack, which installs it under /usr into a staging folder and
# computes the library dependencies with dpkg-shlibdeps. The package lands in dist/ and its path
# is the last line printed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

install_packages "${PACKAGES[@]}"

BUILD="${TAMSARON_DEB_BUILD_DIR:-$ROOT/build-deb}"
DIST="$ROOT/dist"
BUILD_TYPE=Release build "$BUILD" -DTAMSARON_WERROR=ON
rm -rf "$BUILD/package"
(cd "$BUILD" && cpack -G DEB >/dev/null)
mkdir -p "$DIST"
deb="$(ls "$BUILD"/package/tamsaron_*.deb)"
cp "$deb" "$DIST/"
echo "$DIST/$(basename "$deb")"
