#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (address and undefined-behaviour
# sanitizers on) and runs each for a bounded time from its seed corpus.
# FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}

cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKAR_FUZZ=ON -DVELKAR_SANITIZE=ON \
  -DVELKAR_BUILD_UI=OFF -DVELKAR_BUILD_BENCH=OFF
cmake --build build-fuzz -j "$(nproc)" --target fuzz_targets

for target in build-fuzz/tests/fuzz/fuzz_*; do
  name=${target##*/fuzz_}
  # New inputs go to a scratch folder so the seed corpus in the repository stays as it is.
  found=$(mktemp -d)
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=1 "$found" "tests/fuzz/corpus/$name"
  rm -rf "$found"
done
