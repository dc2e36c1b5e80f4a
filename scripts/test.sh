#!/usr/bin/env bash
# Builds everything and runs every test: engine and store (GoogleTest), the
# windows offscreen (QtTest) and the whole program under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
ctest --test-dir "$root/build" --output-on-failure "$@"
