#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing need, when
# any is missing. Quick when they are all there. With --windows first, also
# what the Windows build and its tests under wine need (scripts/windows*.sh).
set -euo pipefail
windows=(g++-mingw-w64-x86-64-posix wine wine64 googletest nsis qt6-base-dev-tools libwine-dev dpkg-dev autoconf
         automake libtool autotools-dev tcl)
if [ "${1:-}" = --windows ]; then shift; set -- "${windows[@]}" "$@"; fi
packages=(cmake g++ make ninja-build ccache pkg-config python3 qt6-base-dev libsqlcipher-dev sqlcipher libsodium-dev libgtest-dev
          xvfb trayer xdotool x11-utils x11-apps imagemagick fonts-wqy-microhei util-linux gdb strace iproute2
          dbus-daemon python3-dbus python3-dbusmock systemd libsystemd-dev faketime weston xwayland qt6-wayland
          gnome-shell qt6-translations-l10n qt6-l10n-tools clang-format "$@")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}. Run this as root, or: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# shellcheck source=apt-wait.sh
. "$(dirname "$0")/apt-wait.sh"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
