#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package build/package/vespra_<version>_<arch>.deb from this
# tree (the version is CMake's project version) and checks it with lintian:
# an error or a warning fails the build. Install it with:
#   apt install ./build/package/vespra_<version>_amd64.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" debhelper lintian dpkg-dev desktop-file-utils
# shellcheck source=build-env.sh
. "$root/scripts/build-env.sh"
version=$(sed -n 's/^project(vespra VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
out="$root/build/package"
work="$out/src"
rm -rf "$work"
mkdir -p "$work/vespra-$version"
# The tree as it is, without builds or history.
tar -C "$root" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/vespra-$version" -xf -
sed "s/@VERSION@/$version/" "$root/debian/changelog.in" > "$work/vespra-$version/debian/changelog"
(cd "$work/vespra-$version" && dpkg-buildpackage -us -uc -b -j"$(nproc)" >"$out/build.log" 2>&1) ||
  { tail -60 "$out/build.log"; exit 1; }
arch=$(dpkg --print-architecture)
mv "$work/vespra_${version}_${arch}.deb" "$out/"
rm -rf "$work"
lintian --fail-on error,warning --tag-display-limit 0 "$out/vespra_${version}_${arch}.deb"
echo "$out/vespra_${version}_${arch}.deb"
