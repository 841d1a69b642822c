#!/usr/bin/env bash
# Installs what the build needs, builds zarvok, writes the sample archive and
# extracts it into build/sample-sounds/, then lists the files it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build pkg-config libdeflate-dev zlib1g-dev)
# apt is asked only for what is missing, so that a second run starts at once.
missing=()
for package in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
    missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVOK_BUILD_TESTS=OFF
cmake --build build
build/make_sample_archive build/sample.iwd
build/zarvok -n -o build/sample-sounds build/sample.iwd
echo
echo "The sound files, in build/sample-sounds/:"
find build/sample-sounds -type f | sort
