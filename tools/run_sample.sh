#!/usr/bin/env bash
# Installs what the build needs, builds zarvok, writes the sample archive and
# extracts it: the sound files appear under build/sound/, beside the binary.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends g++ cmake ninja-build pkg-config libdeflate-dev zlib1g-dev

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVOK_BUILD_TESTS=OFF
cmake --build build
build/make_sample_archive build/sample.iwd
build/zarvok build/sample.iwd
