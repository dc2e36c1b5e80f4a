#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows installer (scripts/windows-app.sh: the Windows parts
# are built once, about half an hour on 2 cores, then cached) and runs the
# whole Windows program's tests under wine, headless on Xvfb with a tray.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" --windows >&2
installer=$("$root/scripts/windows-app.sh" | tail -1)
# The guard's logic and contract, the same tests as on Linux, in a prefix of their own.
prefix=$("$root/scripts/windows-deps.sh" | tail -1)
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
core_prefix=$(mktemp -d)
WINEPREFIX="$core_prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  WINEPATH="Z:$prefix/qt/bin;Z:$runtime;Z:/usr/x86_64-w64-mingw32/lib" \
  wine "$root/build-windows-app/guard_core_tests.exe" >"$root/build-windows-app/guard_core_tests.log" 2>&1 ||
  { cat "$root/build-windows-app/guard_core_tests.log" >&2; exit 1; }
grep -F '[  PASSED  ]' "$root/build-windows-app/guard_core_tests.log" >&2
WINEPREFIX="$core_prefix" wineserver -k || true
rm -rf "$core_prefix"
VESPRA_INSTALLER="$installer" VESPRA_WINDOWS_TOOLS="$root/build-windows-app" \
  VESPRA_ARTEFACTS="$root/build-windows-app/artefacts" \
  /usr/bin/python3 "$root/tests/run_case.py" "$root/tests/windows/test_windows_program.py"
# The guard as a service, with the window as its face.
VESPRA_INSTALLER="$installer" VESPRA_WINDOWS_TOOLS="$root/build-windows-app" \
  /usr/bin/python3 "$root/tests/run_case.py" "$root/tests/windows/test_windows_guard.py"
