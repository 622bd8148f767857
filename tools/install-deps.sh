#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing the launcher needs.
set -euo pipefail
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends \
  build-essential cmake pkg-config git ca-certificates \
  libcurl4-openssl-dev libzip-dev libdeflate-dev libisal-dev libminizip-dev zlib1g-dev libssl-dev openssl libsqlite3-dev \
  libfmt-dev libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev \
  libgtk-3-dev libwebkit2gtk-4.1-dev libgl1-mesa-dri xvfb xauth xdotool x11-utils \
  fonts-noto-cjk clang libclang-rt-14-dev lldb \
  curl zip unzip libarchive-tools python3 procps time \
  libx11-dev libxtst-dev libxdamage-dev python3-cairo fonts-urw-base35
