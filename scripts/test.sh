#!/usr/bin/env bash
# Builds everything and runs every test: engine and store (GoogleTest), the
# windows offscreen (QtTest) and the whole program under Xvfb; then the
# fuzzers for a bounded time, and every test again built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" clang libclang-rt-14-dev
jobs=$(nproc)

cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure "$@"

"$root/scripts/fuzz.sh" "${VESPRA_FUZZ_SECONDS:-20}"

cmake -S "$root" -B "$root/build-asan" -DVESPRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
ctest --test-dir "$root/build-asan" --output-on-failure "$@"
