#!/usr/bin/env bash
# Installs what the tests need, checks the formatting, builds from scratch and
# runs every test: the suite (with zarvok.exe cross-built and run under Wine),
# clang-tidy over the sources, the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the pool's tests under ThreadSanitizer, the
# release packages (tools/check_release.sh installs and removes the .deb), and
# the fuzzer for a bounded time (FUZZ_SECONDS, 60 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ clang clang-format clang-tidy libclang-rt-14-dev cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libdeflate-dev zlib1g-dev
  zip unzip ffmpeg p7zip-full libarchive-tools python3 bsdutils
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 python3-pefile
  mandoc lintian man-db dpkg-dev
)
bash tools/install_packages.sh "${packages[@]}"

BUILD_DIR="${BUILD_DIR:-build-test}"
SAN_DIR="${BUILD_DIR}-sanitized"
THREAD_DIR="${BUILD_DIR}-thread"
rm -rf "$BUILD_DIR" "$SAN_DIR" "$THREAD_DIR"
# Wine's server outlives the runs by a few seconds; end it with the script.
trap 'WINEPREFIX="$PWD/$BUILD_DIR/wineprefix" wineserver -k >/dev/null 2>&1 || true' EXIT

echo "== formatting"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== build and test"
# Every build here fails on a warning: gcc, mingw-w64 (the Windows build) and clang.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVOK_WINDOWS_BUILD=ON \
  -DZARVOK_WERROR=ON
cmake --build "$BUILD_DIR"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" 2>&1 | tee "$BUILD_DIR/ctest.log"

echo "== clang-tidy"
# The Windows files need the Windows headers; the cross build compiles them.
tidy_status=0
git ls-files '*.cpp' | grep -v '_win32\.cpp$' |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$BUILD_DIR" --quiet > "$BUILD_DIR/clang-tidy.log" 2>&1 ||
  tidy_status=$?
if [ "$tidy_status" -ne 0 ] || grep -q -E '(warning|error):' "$BUILD_DIR/clang-tidy.log"; then
  cat "$BUILD_DIR/clang-tidy.log"
  exit 1
fi

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
CC=clang CXX=clang++ cmake -S . -B "$SAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARVOK_FUZZ=ON -DZARVOK_WERROR=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -fsanitize=fuzzer-no-link"
cmake --build "$SAN_DIR"
ctest --test-dir "$SAN_DIR" --output-on-failure -j "$(nproc)" 2>&1 | tee "$SAN_DIR/ctest.log"

echo "== the pool's tests under ThreadSanitizer"
# Only what runs threads: the pool's unit tests and the runs at several -j
# (the whole suite would not fit a small machine's time). The binary that the
# runs start inherits TSAN_OPTIONS.
CC=clang CXX=clang++ cmake -S . -B "$THREAD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARVOK_WERROR=ON -DZARVOK_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer"
cmake --build "$THREAD_DIR" --target zarvok zarvok_pool_tests zarvok_e2e_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir "$THREAD_DIR" --output-on-failure --no-tests=error -j "$(nproc)" \
  -R '^(EntryPoolTest|WorkQueueTest|PathConflictsTest|DirectoryCacheTest|JobsTest)\.' 2>&1 | tee "$THREAD_DIR/ctest.log"

echo "== release packages: lintian, install, run and remove the .deb; the .zip under Wine"
RELEASE_BUILD_DIR="$BUILD_DIR-release" WINEPREFIX="$PWD/$BUILD_DIR/wineprefix" \
  bash tools/check_release.sh

echo "== fuzz the extractor for ${FUZZ_SECONDS:-60} s"
mkdir -p "$SAN_DIR/fuzz/corpus" "$SAN_DIR/fuzz/seeds" "$SAN_DIR/fuzz/findings"
"$SAN_DIR/make_fuzz_seeds" "$SAN_DIR/fuzz/seeds"
# A finding stops the run; keep it in tests/fuzz/regressions once fixed.
"$SAN_DIR/zarvok_fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -max_len=65536 \
  -artifact_prefix="$SAN_DIR/fuzz/findings/" -print_final_stats=1 \
  "$SAN_DIR/fuzz/corpus" "$SAN_DIR/fuzz/seeds" 2>&1 | tail -n 12

# Every suite passed (a failure has ended the script before this line).
passed=$(grep -hoE 'tests failed out of [0-9]+' "$BUILD_DIR/ctest.log" "$SAN_DIR/ctest.log" \
  "$THREAD_DIR/ctest.log" |
  awk '{ total += $NF } END { print total }')
echo "tests: ${passed} passed, 0 failed"
