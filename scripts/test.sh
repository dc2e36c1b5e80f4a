#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything and runs every test: engine and store (GoogleTest), the
# windows offscreen (QtTest), the whole program under Xvfb and the guard on a
# private bus; the Debian package (built, checked by lintian, installed,
# upgraded, removed and purged in a throwaway root, then on a container booted
# with its own systemd); the rules and the Windows platform layer under wine;
# the fuzzers for a bounded time; the engine's, the store's, the contract's and
# the guard's tests again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; and the whole Windows program, installed by its
# installer, under wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" --windows clang libclang-rt-14-dev systemd-container
jobs=$(nproc)
# shellcheck source=build-env.sh
. "$root/scripts/build-env.sh"

# The Windows parts take longest on a new machine (Qt: about half an hour of
# two cores; cached afterwards, then a second): they build at a low priority,
# in a process group of their own, while the Linux tests run.
mkdir -p "$root/build"
windows_log="$root/build/windows-deps.log"
setsid -w nice -n 15 "$root/scripts/windows-deps.sh" >"$windows_log" 2>&1 &
windows_deps=$!
trap 'kill -- -"$windows_deps" 2>/dev/null || true' EXIT

configure_build "$root/build" -S "$root"
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure "$@"

# A Python suite that skipped every test exits 77: not a failure here (where
# CI=true, run_case.py fails a skip itself).
python_tests() { /usr/bin/python3 "$root/tests/run_case.py" "$@" || [ $? -eq 77 ]; }

deb=$("$root/scripts/package.sh" | tail -1)
VESPRA_DEB="$deb" python_tests "$root/tests/package/test_package.py"
# The package on a container booted with its own systemd and logind.
VESPRA_DEB="$deb" python_tests "$root/tests/package/test_systemd.py"

# The rules and the Windows platform layer, cross-built for Windows, under wine.
"$root/scripts/windows.sh"

"$root/scripts/fuzz.sh" "${VESPRA_FUZZ_SECONDS:-20}"

# Sanitized: what a memory fault or undefined behaviour would be found in (the
# engine and the store, the contract and its frames, the guard's logic and the
# guard on its bus with its windows); the widget and desktop tests are not
# built there (tests/CMakeLists.txt).
configure_build "$root/build-asan" -S "$root" -DVESPRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build "$root/build-asan" -j"$jobs"
ctest --test-dir "$root/build-asan" --output-on-failure "$@"

# The whole Windows program: its installer built, installed into a fresh wine prefix, tested there.
if ! wait "$windows_deps"; then
  tail -n 60 "$windows_log" >&2
  echo "Building the Windows parts failed; all of it is in $windows_log" >&2
  exit 1
fi
trap - EXIT
"$root/scripts/windows-program-test.sh"
