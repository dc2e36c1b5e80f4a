#!/usr/bin/env bash
# Builds everything and runs every test: engine and store (GoogleTest), the
# windows offscreen (QtTest), the whole program under Xvfb and the guard on a
# private bus; then the Windows half under wine; the Debian package (built, checked by lintian, installed,
# upgraded, removed and purged in a throwaway root); the fuzzers for a
# bounded time; and every test again built with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" clang libclang-rt-14-dev systemd-container
jobs=$(nproc)

cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure "$@"

deb=$("$root/scripts/package.sh" | tail -1)
VESPRA_DEB="$deb" /usr/bin/python3 -m unittest -v "$root/tests/package/test_package.py"
# The package on a container booted with its own systemd and logind.
VESPRA_DEB="$deb" /usr/bin/python3 -m unittest -v "$root/tests/package/test_systemd.py"

# The rules and the Windows platform layer, cross-built for Windows, under wine.
"$root/scripts/windows.sh"

"$root/scripts/fuzz.sh" "${VESPRA_FUZZ_SECONDS:-20}"

cmake -S "$root" -B "$root/build-asan" -DVESPRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
ctest --test-dir "$root/build-asan" --output-on-failure "$@"
