#!/usr/bin/env bash
# build-deb.sh BUILD-DIR OUT-DIR
# Makes the Debian package from the build tree and unpacks it as dpkg would install it:
# OUT-DIR/korvander_*.deb, its files under OUT-DIR/root and its control data under
# OUT-DIR/control.
set -euo pipefail

build=$1
out=$2

rm -rf "$out"
mkdir -p "$out"
timeout 240 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out/cpack" >"$out/cpack.log" 2>&1 || {
    echo "cpack failed; its output:" >&2
    cat "$out/cpack.log" >&2
    exit 1
}
shopt -s nullglob
packages=("$out"/cpack/*.deb)
if ((${#packages[@]} != 1)); then
    echo "expected one package in $out/cpack, found ${#packages[@]}" >&2
    exit 1
fi
mv "${packages[0]}" "$out/"
deb=$out/$(basename "${packages[0]}")
dpkg-deb -x "$deb" "$out/root"
dpkg-deb -e "$deb" "$out/control"
echo "built and unpacked $deb"
