#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the whole Windows program, vespra.exe and vespra-setup.exe, from the
# same sources as on Linux, with the Windows parts that windows-deps.sh
# builds (once, then cached), and its installer with Debian's makensis.
# Prints the installer's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" --windows >&2
prefix=$("$root/scripts/windows-deps.sh" | tail -1)
build="$root/build-windows-app"
version=$(sed -n 's/^project(vespra VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
export VESPRA_WINDOWS_PREFIX="$prefix" PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
# shellcheck source=build-env.sh
. "$root/scripts/build-env.sh"
configure_build "$build" -S "$root" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$prefix/qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)" >&2

# What the program needs beside it: Qt's libraries and plugins, and the
# compiler's runtime that Qt's libraries were linked with.
dist="$build/dist"
rm -rf "$dist"
mkdir -p "$dist/platforms" "$dist/styles" "$dist/translations"
cp "$build/vespra.exe" "$build/vespra-guard.exe" "$build/vespra-setup.exe" "$build/vespractl.exe" "$prefix"/qt/bin/Qt6{Core,Gui,Widgets}.dll "$dist/"
cp "$prefix/qt/plugins/platforms/qwindows.dll" "$dist/platforms/"
cp "$prefix/qt/plugins/styles/qwindowsvistastyle.dll" "$dist/styles/"
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
cp "$runtime/libstdc++-6.dll" "$runtime/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$dist/"
cp "$root/README.md" "$dist/README.md"
# Qt's folders are the program's own: without this, Qt takes the folder
# above the program for its prefix when it finds lib\libQt6Core.a there, and
# loads plugins from the folder above (C:\plugins for C:\Vespra), which any
# account may make.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$dist/qt.conf"
# Qt's own words in Chinese (a message box's buttons): Debian's, the same files on every system.
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$dist/translations/"

installer="$build/vespra-installer-$version.exe"
makensis -V2 -DVERSION="$version" -DDIST="$dist" -DCHECK="$build/install_check.exe" -DOUT="$installer" \
  "$root/windows/vespra.nsi" >&2
echo "$installer"
