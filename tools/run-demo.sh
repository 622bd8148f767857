#!/usr/bin/env bash
# Builds the launcher against the local demo server and runs it on this display.
#
# The first run installs the demo game (download with progress, extraction, shortcuts),
# then the demo page's login starts it; later runs take the road without an update.
# Arguments go to the launcher: `tools/run-demo.sh /uninstall` removes everything again.
# VELKAR_DEMO_PORT chooses the server's loopback port (default 8090).
set -euo pipefail
cd "$(dirname "$0")/.."
port=${VELKAR_DEMO_PORT:-8090}
build=$PWD/build-demo
run=$build/demo-run

# A demo publisher key pair, made once: the launcher trusts the public half, the demo
# archive's game is signed with the private one.
key=$build/demo-signing-key.pem
public_key=$build/demo-public-key.pem
mkdir -p "$build"
if [ ! -f "$public_key" ]; then
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$key"
  openssl pkey -in "$key" -pubout -out "$public_key"
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELKAR_SERVER_HOST="http://127.0.0.1:$port" -DVELKAR_GAME_SITE="http://127.0.0.1:$port" \
  -DVELKAR_PUBLISHER_KEY="$public_key" -DVELKAR_DEMO_SIGNING_KEY="$key" \
  -DVELKAR_BUILD_TESTS=OFF -DVELKAR_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target Velkar velkar-demo-server demo_archive

# 8 MiB a second, so that the download's progress can be watched.
"$build/demo/velkar-demo-server" --archive "$build/demo/vk.zip" --site demo/site \
  --port "$port" --rate 8388608 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$port/entry.html" && break
  kill -0 "$server" 2>/dev/null || { echo "the demo server did not start on port $port" >&2; exit 1; }
  sleep 0.1
done

# The run folder stays between runs, so the next run finds the installed game; the
# launcher copy is replaced by renaming, which works while an earlier one still runs.
mkdir -p "$run"
cp "$build/Velkar" "$run/.Velkar.new"
mv -f "$run/.Velkar.new" "$run/Velkar"
"$run/Velkar" "$@"
