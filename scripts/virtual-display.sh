# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced: starts Xvfb on a free display and a tray host on it, exports
# DISPLAY, and stops both when the calling shell exits.
start_virtual_display() {
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  VIRTUAL_DISPLAY_PIDS="$!"
  export DISPLAY=":$n"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 --expand false >/dev/null 2>&1 &
  VIRTUAL_DISPLAY_PIDS="$VIRTUAL_DISPLAY_PIDS $!"
  trap 'kill $VIRTUAL_DISPLAY_PIDS 2>/dev/null' EXIT
  sleep 0.3
}
