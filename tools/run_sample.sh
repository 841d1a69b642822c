#!/usr/bin/env bash
# Installs what the build needs, builds zarvok, writes the sample archive and
# extracts it into build/sample-sounds/, then lists the files it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build pkg-config libdeflate-dev zlib1g-dev)
bash tools/install_packages.sh "${packages[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVOK_BUILD_TESTS=OFF
cmake --build build
build/make_sample_archive build/sample.iwd
build/zarvok -n -o build/sample-sounds build/sample.iwd
echo
echo "The sound files, in build/sample-sounds/:"
find build/sample-sounds -type f | sort
