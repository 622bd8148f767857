#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (address and undefined-behaviour
# sanitizers on) and runs each for a bounded time from its seed corpus, as many side by
# side as there are cores, so that each still has a core for its whole time.
# FUZZ_SECONDS sets the time per target (default 20).
# Usage: tools/fuzz.sh [--build-only | --no-build]: only build the targets, or only run them.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
build=1
run=1
case ${1:-} in
  "") ;;
  --build-only) run=0 ;;
  --no-build) build=0 ;;
  *)
    echo "usage: tools/fuzz.sh [--build-only | --no-build]" >&2
    exit 2
    ;;
esac

if [ "$build" -eq 1 ]; then
  # Line tables are all that a crash report needs; files compile in batches, as in tools/test.sh.
  cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKAR_FUZZ=ON -DVELKAR_SANITIZE=ON \
    -DVELKAR_BUILD_UI=OFF -DVELKAR_BUILD_BENCH=OFF -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
  cmake --build build-fuzz -j "$(nproc)" --target fuzz_targets
fi
[ "$run" -eq 1 ] || exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Prints one finished target's output and answers its exit status.
finish() {
  local status=0
  wait "$1" || status=$?
  echo "=== fuzz_$2 (exit status $status)"
  cat "$work/$2.log"
  return "$status"
}
pids=()
names=()
result=0
for target in build-fuzz/tests/fuzz/fuzz_*; do
  name=${target##*/fuzz_}
  if [ "${#pids[@]}" -ge "$(nproc)" ]; then
    finish "${pids[0]}" "${names[0]}" || result=1
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
  # New inputs go to a scratch folder so the seed corpus in the repository stays as it is.
  mkdir "$work/$name"
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=1 "$work/$name" "tests/fuzz/corpus/$name" \
    > "$work/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  finish "${pids[$i]}" "${names[$i]}" || result=1
done
exit "$result"
