#!/usr/bin/env bash
# Builds the browser page and runs its tests in Debian's headless Chromium,
# driven by playwright-core from npm (installed into tests/web/node_modules
# from its package-lock.json; no browser is downloaded). The tests compare
# the page with the tool's own output, so the tool is built too (in
# $ZARVOK_BUILD_DIR, default build/). Uses sudo when not root.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZARVOK_BUILD_DIR:-$root/build}"

bash "$root/tools/install_packages.sh" chromium python3 cmake ninja-build g++ pkg-config \
  libdeflate-dev zlib1g-dev
# Node and npm come from wherever the machine has them (Debian's nodejs, or
# another build of it): the tests need Node 18 or later for its test runner.
for command in node npm; do
  if ! command -v "$command" > /dev/null; then
    bash "$root/tools/install_packages.sh" nodejs npm
    break
  fi
done
bash "$root/tools/build_web.sh"

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "${ZARVOK_JOBS:-4}" --target zarvok make_sample_archive

cd "$root/tests/web"
if [ ! -d node_modules/playwright-core ] ||
  [ package-lock.json -nt node_modules/.package-lock.json ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 \
    npm ci --no-audit --no-fund --loglevel=error
fi
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
ZARVOK_BUILD_DIR="$build" ZARVOK_SITE="$root/build-web/site" node --test --test-reporter=tap 2>&1 |
  tee "$log" || status=$?
# One line for the whole, as the other suites give theirs.
echo "$(sed -nE 's/^# pass ([0-9]+)$/\1/p' "$log") passed, $(sed -nE 's/^# fail ([0-9]+)$/\1/p' "$log") failed"
exit "$status"
