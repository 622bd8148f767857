#!/usr/bin/env bash
# Builds the launcher and runs every test: a normal build (warnings are errors) with the
# display tests under Xvfb, then the same tests without a display in an address and
# undefined-behaviour sanitizer build and in a thread sanitizer build, then the fuzz
# targets for a short bounded time. Each stage prints the time it took.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

stage_start=$SECONDS
stage_name=""
# Ends the stage before (printing its time) and begins `$1`.
stage() {
  if [ -n "$stage_name" ]; then
    echo "=== stage '$stage_name' took $((SECONDS - stage_start)) s"
  fi
  stage_name=$1
  stage_start=$SECONDS
  [ -z "$stage_name" ] || echo "=== stage '$stage_name'"
}
trap 'stage ""' EXIT

stage "build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKAR_WERROR=ON
cmake --build build -j "$jobs"
stage "tests"
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" ctest --test-dir build --output-on-failure -j "$jobs" \
  --timeout 300 -LE slow

stage "slow tests"
# The long scenarios (kills and closes of whole launcher runs, one after another) on an X
# server of their own, with nothing else on its display.
display=99
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp -noreset &
xvfb_pid=$!
until [ -e "/tmp/.X11-unix/X$display" ]; do
  kill -0 "$xvfb_pid"
  sleep 0.1
done
slow_result=0
DISPLAY=":$display" ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 -L slow \
  || slow_result=$?
kill "$xvfb_pid"
wait "$xvfb_pid" || true
[ "$slow_result" -eq 0 ]

stage "asan build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELKAR_WERROR=ON -DVELKAR_SANITIZE=ON \
  -DVELKAR_BUILD_UI=OFF -DVELKAR_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
stage "asan tests"
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300 -LE 'gui|e2e|slow'

stage "tsan build"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKAR_WERROR=ON -DVELKAR_TSAN=ON \
  -DVELKAR_BUILD_UI=OFF -DVELKAR_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs"
stage "tsan tests"
# Any race found fails its test; the suppressions name third-party code only.
# Threads started after a fork (a test child process runs launcher code) are the
# sanitizer's limit, not a fault of ours: die_after_fork=0.
TSAN_OPTIONS="second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 300 -LE 'gui|e2e|slow'

if [ -x tools/fuzz.sh ]; then
  stage "fuzz"
  tools/fuzz.sh
fi
