#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and starts it on its default store: build/run/set.db,
# made with vespra-setup on first use (daily allowance 60:00, password 480759).
# This is a trial run: the shutdown command is a recorder that only writes
# build/run/shutdown-requests.log, and the autostart entry goes to
# build/run/xdg/autostart. See the README to install it for real.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# shellcheck source=build-env.sh
. "$root/scripts/build-env.sh"
configure_build "$root/build" -S "$root"
cmake --build "$root/build" -j"$(nproc)" --target vespra vespra-setup >/dev/null
folder="$root/build/run"
mkdir -p "$folder"
cp "$root/build/vespra" "$root/build/vespra-setup" "$folder/"
if [ ! -e "$folder/vespra.ini" ]; then
  printf 'ShutdownCommand=%s %s\n' "'$root/scripts/shutdown-recorder'" "'$folder/shutdown-requests.log'" > "$folder/vespra.ini"
fi
[ -e "$folder/set.db" ] || "$folder/vespra-setup" "$folder"
export XDG_CONFIG_DIRS="$folder/xdg"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # shellcheck source=virtual-display.sh
  . "$root/scripts/virtual-display.sh"
  start_virtual_display
  echo "No display here: started the program on the virtual display $DISPLAY (Xvfb, with a tray)."
  echo "Look at it with:  DISPLAY=$DISPLAY import -window root screenshot.png"
  echo "Stop it with Ctrl+C."
  "$folder/vespra"
else
  exec "$folder/vespra"
fi
