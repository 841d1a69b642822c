#!/usr/bin/env bash
# Installs what the tests need, builds from scratch (zarvok and, cross-built,
# zarvok.exe) and runs every test, the Windows build's under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
  g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libdeflate-dev \
  zip unzip ffmpeg p7zip-full libarchive-tools python3 \
  g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64

BUILD_DIR="${BUILD_DIR:-build-test}"
rm -rf "$BUILD_DIR"
# Wine's server outlives the runs by a few seconds; end it with the script.
trap 'WINEPREFIX="$PWD/$BUILD_DIR/wineprefix" wineserver -k >/dev/null 2>&1 || true' EXIT

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVOK_WINDOWS_BUILD=ON
cmake --build "$BUILD_DIR"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
