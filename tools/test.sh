#!/usr/bin/env bash
# Builds the launcher and runs every test: a normal build (warnings are errors) with the
# display tests under Xvfb, then the same tests without a display in an address and
# undefined-behaviour sanitizer build, then the fuzz targets for a short bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKAR_WERROR=ON
cmake --build build -j "$jobs"
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELKAR_WERROR=ON -DVELKAR_SANITIZE=ON \
  -DVELKAR_BUILD_UI=OFF -DVELKAR_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300 -LE 'gui|e2e|slow'

if [ -x tools/fuzz.sh ]; then
  tools/fuzz.sh
fi
