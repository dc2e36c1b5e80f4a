#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows installer (scripts/windows-app.sh: the Windows parts
# are built once, about 45 minutes on 2 cores, then cached) and runs the
# whole Windows program's tests under wine, headless on Xvfb with a tray.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" --windows >&2
installer=$("$root/scripts/windows-app.sh" | tail -1)
VESPRA_INSTALLER="$installer" VESPRA_SHUTDOWN_STAND_IN="$root/build-windows-app/shutdown_stand_in.exe" \
  VESPRA_ARTEFACTS="$root/build-windows-app/artefacts" \
  /usr/bin/python3 "$root/tests/run_case.py" "$root/tests/windows/test_windows_program.py"
