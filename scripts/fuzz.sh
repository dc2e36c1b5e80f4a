#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (seconds per target, default 20). A developer runs one longer by hand:
#   build-fuzz/tests/fuzz/fuzz_settings_file -max_total_time=3600 build-fuzz/corpus/settings_file tests/fuzz/corpus/settings_file
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
"$root/scripts/deps.sh" clang libclang-rt-14-dev
# shellcheck source=build-env.sh
. "$root/scripts/build-env.sh"
CC=clang CXX=clang++ configure_build "$root/build-fuzz" -S "$root" -DVESPRA_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build "$root/build-fuzz" -j"$(nproc)" --target fuzzers >/dev/null
for target in time_text settings_file settings_change desktop_exec command_line household_record; do
  corpus="$root/build-fuzz/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzzing $target for ${seconds}s"
  "$root/build-fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=0 \
    "$corpus" "$root/tests/fuzz/corpus/$target" 2>"$root/build-fuzz/fuzz_$target.log" ||
    { tail -40 "$root/build-fuzz/fuzz_$target.log"; exit 1; }
done
echo "fuzzing: no findings"
