#!/usr/bin/env bash
# Builds the launcher and runs every test: a normal build (warnings are errors) with the
# display tests under Xvfb, then the same tests without a display in an address and
# undefined-behaviour sanitizer build and in a thread sanitizer build, then the fuzz
# targets for a short bounded time. Each stage prints the time it took.
#
# The sanitizer and fuzz builds run one after another in the background while the tests
# of the builds before them run: the tests spend much of their time waiting on the
# display, their servers and their timers, and the builds take that time. (Not at a lower
# priority: on a machine that other work loads, such a build would get next to no time.)
# A background build's output is printed only when it fails. The two sanitizer stages run
# side by side too, the address sanitizer's output printed when it ends.
#
# CTest runs each test in a process of its own. Every test program also runs whole, all
# its tests one after another in one process, so that a test leaving process-wide state
# behind fails: the window and end-to-end programs in the slow stage, the others in the
# sanitizer stages. Whole runs leave out the tests labelled "slow", which run test by test
# in the slow stage.
#
# Usage: tools/test.sh [--no-build] [STAGE...]. STAGE is one of tests, slow, asan, tsan and
# fuzz (its build stages run with it); none given: all, in that order. --no-build runs
# the chosen stages on the build folders as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Line tables are all that sanitizer reports, backtraces and crash dumps need here; full
# debug information of optimised code costs a sixth of each build.
line_tables=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
# Every build compiles its files in batches, a few to a compiler run: the test framework,
# the loopback server and the standard headers are then parsed and instantiated once per
# batch instead of once per file, which more than halves each build.
batched=(-DCMAKE_UNITY_BUILD=ON)

build=1
wanted=()
for arg in "$@"; do
  case $arg in
    --no-build) build=0 ;;
    tests | slow | asan | tsan | fuzz) wanted+=("$arg") ;;
    *)
      echo "usage: tools/test.sh [--no-build] [tests] [slow] [asan] [tsan] [fuzz]" >&2
      exit 2
      ;;
  esac
done
[ "${#wanted[@]}" -gt 0 ] || wanted=(tests slow asan tsan fuzz)
# True when stage `$1` was asked for.
wants() {
  [[ " ${wanted[*]} " == *" $1 "* ]]
}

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

builds=$(mktemp -d)
# The process groups of what runs in the background.
background_groups=()
started=$SECONDS
# Ends the last stage and stops the background builds that are still running.
finish() {
  stage ""
  echo "=== all stages took $((SECONDS - started)) s"
  for group in "${background_groups[@]}"; do
    kill -- "-$group" 2> /dev/null || true
  done
  rm -rf "$builds"
}
trap finish EXIT
# Stopped from outside, it still ends through finish.
trap 'exit 143' TERM
trap 'exit 130' INT

build_main() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKAR_WERROR=ON "${line_tables[@]}" "${batched[@]}" \
    && cmake --build build -j "$jobs"
}
build_asan() {
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELKAR_WERROR=ON -DVELKAR_SANITIZE=ON \
    -DVELKAR_BUILD_UI=OFF -DVELKAR_BUILD_BENCH=OFF -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 "${batched[@]}" \
    && cmake --build build-asan -j "$jobs"
}
build_tsan() {
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKAR_WERROR=ON -DVELKAR_TSAN=ON \
    -DVELKAR_BUILD_UI=OFF -DVELKAR_BUILD_BENCH=OFF "${line_tables[@]}" "${batched[@]}" \
    && cmake --build build-tsan -j "$jobs"
}
build_fuzz() {
  tools/fuzz.sh --build-only
}

# Runs the command in the remaining arguments with its output in $builds/$1.log, then
# leaves its exit status and the seconds it took in $builds/$1.done; answers its status.
run_recorded() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" > "$builds/$name.log" 2>&1 || status=$?
  echo "$status $((SECONDS - start))" > "$builds/$name.tmp"
  mv "$builds/$name.tmp" "$builds/$name.done"
  return "$status"
}

# Starts `$@` in the background, in a process group of its own that finish stops.
start_background() {
  set -m
  "$@" &
  background_groups+=("$!")
  set +m
}

# Runs the builds named in the arguments one after another, until one fails.
run_builds() {
  for name in "$@"; do
    run_recorded "$name" "build_$name" || return
  done
}

# Waits for background build `$1`, prints its time, and its output when it failed.
await_build() {
  until [ -e "$builds/$1.done" ]; do
    if ! kill -0 "$builder_pid" 2> /dev/null && [ ! -e "$builds/$1.done" ]; then
      echo "the background builds ended before the $1 build" >&2
      return 1
    fi
    sleep 1
  done
  local status took
  read -r status took < "$builds/$1.done"
  echo "=== stage '$1 build' took $took s, while the stages before it ran"
  if [ "$status" -ne 0 ]; then
    cat "$builds/$1.log"
    echo "=== the $1 build failed" >&2
    return 1
  fi
}

# Runs the given test programs whole, side by side, each in its own folder as CTest runs
# it; prints the output of each program that failed, and fails then.
run_whole() {
  local logs failed=0 i slow
  local pids=() names=()
  logs=$(mktemp -d)
  for program in "$@"; do
    names+=("${program##*/}")
    slow=$(ctest --test-dir "${program%%/*}" -N -L '^slow$' | sed -n 's/^ *Test *#[0-9]*: //p' | paste -sd:)
    (cd "${program%/*}" && exec timeout --kill-after=10 1800 "$PWD/${program##*/}" "--gtest_filter=-$slow") \
      > "$logs/${program##*/}.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "${names[$i]} passed whole: $(grep -F '[  PASSED  ]' "$logs/${names[$i]}.log" | tail -n 1)"
    else
      echo "${names[$i]} FAILED whole:"
      cat "$logs/${names[$i]}.log"
      failed=1
    fi
  done
  rm -rf "$logs"
  return "$failed"
}

if [ "$build" -eq 1 ]; then
  if wants tests || wants slow; then
    stage "build"
    build_main
    stage ""
  fi
  background=()
  for name in asan tsan fuzz; do
    if wants "$name"; then
      background+=("$name")
    fi
  done
  if [ "${#background[@]}" -gt 0 ]; then
    start_background run_builds "${background[@]}"
    builder_pid=$!
  fi
fi

if wants tests; then
  stage "tests"
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" ctest --test-dir build --output-on-failure -j "$jobs" \
    --timeout 300 -LE slow
fi

if wants slow; then
  stage "slow tests"
  # The long scenarios (kills and closes of whole launcher runs, one after another) on an X
  # server of their own, with nothing else on its display; then the window and end-to-end
  # programs whole there, one after the other, as both drive the one pointer.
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
  for program in build/tests/ui/ui_tests build/tests/e2e/e2e_tests; do
    DISPLAY=":$display" run_whole "$program" || slow_result=1
  done
  kill "$xvfb_pid"
  wait "$xvfb_pid" || true
  [ "$slow_result" -eq 0 ]
fi

# The sanitizer stages run side by side, each as soon as its build is done: their programs
# need no display, and each stage alone leaves half of the processor time unused.
if wants asan; then
  stage ""
  [ "$build" -eq 0 ] || await_build asan
  start_background run_recorded asan-tests run_whole build-asan/tests/{platform,foundation,install,app}_tests
  asan_pid=$!
fi

if wants tsan; then
  stage ""
  [ "$build" -eq 0 ] || await_build tsan
  stage "tsan tests"
  # Any race found fails its test; the suppressions name third-party code only.
  # Threads started after a fork (a test child process runs launcher code) are the
  # sanitizer's limit, not a fault of ours: die_after_fork=0.
  TSAN_OPTIONS="second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/tests/tsan.supp" \
    run_whole build-tsan/tests/{platform,foundation,install,app}_tests
fi

if wants asan; then
  stage ""
  wait "$asan_pid" || true
  read -r status took < "$builds/asan-tests.done"
  echo "=== stage 'asan tests'"
  cat "$builds/asan-tests.log"
  echo "=== stage 'asan tests' took $took s, beside the stages after it"
  [ "$status" -eq 0 ]
fi

if wants fuzz; then
  stage ""
  [ "$build" -eq 0 ] || await_build fuzz
  stage "fuzz"
  tools/fuzz.sh --no-build
fi
