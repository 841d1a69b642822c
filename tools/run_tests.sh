#!/usr/bin/env bash
# Installs what the tests need, checks the formatting, builds from scratch and
# runs every test: the suite (with zarvok.exe cross-built and run under Wine),
# clang-tidy over the sources, the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the pool's tests under ThreadSanitizer, the
# release packages (tools/check_release.sh installs and removes the .deb), and
# the fuzzer for a bounded time (FUZZ_SECONDS, 60 by default).
#
# What ships is built once: the test tree is built with the release flags
# (tools/release_flags.sh), and the packages are made from it and from the
# Windows tree inside it. Steps that need nothing of each other run side by
# side, each with a share of the processors (JOBS, every one by default);
# each says how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ clang clang-format clang-tidy libclang-rt-14-dev cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libdeflate-dev zlib1g-dev
  zip unzip ffmpeg p7zip-full libarchive-tools python3 bsdutils tzdata
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 python3-pefile
  mandoc lintian man-db dpkg-dev
  # The browser page and its tests (tools/run_web_tests.sh), in the one apt run.
  chromium clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32
  libclang-rt-14-dev-wasm32
)
started=$SECONDS
echo "== install the packages"
bash tools/install_packages.sh "${packages[@]}"

JOBS="${JOBS:-$(nproc)}"
# A step beside others gets a little more than half of the processors: the
# kernel shares them while both run, and the one left has enough after.
SHARE=$((JOBS / 2 + 1))
BUILD_DIR="${BUILD_DIR:-build-test}"
SAN_DIR="${BUILD_DIR}-sanitized"
THREAD_DIR="${BUILD_DIR}-thread"
TIDY_DIR="${BUILD_DIR}-tidy"
LOG_DIR="${BUILD_DIR}-logs"
rm -rf "$BUILD_DIR" "$SAN_DIR" "$THREAD_DIR" "$TIDY_DIR" "$LOG_DIR"
mkdir -p "$LOG_DIR"
export WINEPREFIX="$PWD/$BUILD_DIR/wineprefix" WINEDEBUG=-all

# CPU: the processor time that this shell's finished children took, in
# seconds; a step's own figure, whatever else the machine runs. Taken in
# this shell itself: in a pipe or in $(...) a new process would answer.
cpu_now() {
  local file="$LOG_DIR/.times.$BASHPID"
  times >"$file"
  CPU=$(awk 'NR == 2 {
    split($1, u, "m"); split($2, k, "m")
    printf "%d", u[1] * 60 + u[2] + k[1] * 60 + k[2]
  }' "$file")
  rm -f "$file"
}

# Steps side by side: each runs in the background, its output in a log that
# is shown whole once they have all ended, in the order they were started.
side_names=()
side_pids=()
side_logs=()
beside() { # beside NAME COMMAND...
  local name=$1 log
  shift
  log="$LOG_DIR/${#side_pids[@]}-${name//[^[:alnum:]]/_}.log"
  (
    begun=$SECONDS
    trap 'cpu_now; echo "-- $name: $((SECONDS - begun)) s, $CPU s of processor time"' EXIT
    "$@"
  ) >"$log" 2>&1 </dev/null &
  side_names+=("$name")
  side_pids+=("$!")
  side_logs+=("$log")
}
together() {
  local i failed=()
  for i in "${!side_pids[@]}"; do
    wait "${side_pids[$i]}" || failed+=("${side_names[$i]}")
  done
  for i in "${!side_pids[@]}"; do
    echo "== ${side_names[$i]}"
    cat "${side_logs[$i]}"
  done
  side_names=()
  side_pids=()
  side_logs=()
  if [ "${#failed[@]}" -gt 0 ]; then
    printf 'failed: %s\n' "${failed[@]}"
    exit 1
  fi
}
# A step alone, timed.
alone() { # alone NAME COMMAND...
  local name=$1 begun=$SECONDS before
  shift
  echo "== $name"
  cpu_now
  before=$CPU
  "$@"
  cpu_now
  echo "-- $name: $((SECONDS - begun)) s, $((CPU - before)) s of processor time"
}
cleanup() {
  local pid
  for pid in "${side_pids[@]}"; do kill -- "$pid" 2>/dev/null || true; done
  # Wine's server outlives the runs by a few seconds; end it with the script.
  wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT

formatting() {
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
}

# The sanitizer trees need line numbers in their reports, not full debug
# information, and no benchmark. They compile every target in batches of
# sixteen files (the tests' own in theirs of 32, as everywhere): what ships
# is built file by file in the test tree, and a sanitizer sees the same code
# either way.
SANITIZER_FLAGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
  -DZARVOK_BUILD_BENCH=OFF -DZARVOK_WERROR=ON -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
configure() {
  # Every build here fails on a warning: gcc, mingw-w64 (the Windows build) and clang.
  # shellcheck source=tools/release_flags.sh
  source tools/release_flags.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja "${release_cmake_args[@]}" -DZARVOK_WINDOWS_BUILD=ON \
    -DZARVOK_WERROR=ON >"$LOG_DIR/configure.log"
  # The sanitized tree builds no runner of the binary: sanitized_runs runs the
  # test tree's against its zarvok.
  CC=clang CXX=clang++ cmake -S . -B "$SAN_DIR" -G Ninja "${SANITIZER_FLAGS[@]}" -DZARVOK_FUZZ=ON -DZARVOK_E2E_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -fsanitize=fuzzer-no-link" \
    >>"$LOG_DIR/configure.log"
  CC=clang CXX=clang++ cmake -S . -B "$THREAD_DIR" -G Ninja "${SANITIZER_FLAGS[@]}" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" >>"$LOG_DIR/configure.log"
}

# clang-tidy over every source file but the Windows ones (the cross build
# compiles those), from the test tree's compile commands. The tests' files
# are checked in the batches that the build compiles (cmake/test_batches.cmake),
# which take the checks of tests/ (no static analyzer); src/ in the batches
# that the sanitized tree compiles (tools/tidy_batches.py), which parse the
# standard headers once per batch; every other file alone. One file per
# process, the batches and then the longest files first, so that no long one
# starts last. The files are read without glibc's fortified wrappers, which
# add their inline code to every path that the static analyzer walks (a
# third of its time) and nothing of ours.
tidy_files() {
  local batches batched
  python3 tools/tidy_batches.py "$BUILD_DIR" "$SAN_DIR" "$TIDY_DIR"
  batches=$(find "$BUILD_DIR" -path "$BUILD_DIR/windows" -prune -o -path '*/Unity/*.cxx' -print | sort)
  batches+=$'\n'$(find "$TIDY_DIR" -name 'UnifiedSource_*.cpp' | sort)
  batched=$(sed -n "s|^#include \"$PWD/\(.*\)\"\$|\1|p" $batches)
  printf '%s\n' $batches
  git ls-files '*.cpp' | grep -v '_win32\.cpp$' | grep -vxF "$batched" | xargs wc -c |
    grep -v ' total$' | sort -rn | awk '{ print $2 }'
}
tidy() {
  local log="$LOG_DIR/clang-tidy.log" files status=0
  files=$(tidy_files)
  xargs -P "$JOBS" -n 1 clang-tidy -p "$TIDY_DIR" --quiet --extra-arg=-U_FORTIFY_SOURCE <<<"$files" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || grep -q -E '(warning|error):' "$log"; then
    cat "$log"
    return 1
  fi
  echo "clang-tidy: $(wc -l <<<"$files") files and batches, nothing found"
}

build() { # build DIR JOBS [TARGET...]
  local dir=$1 jobs=$2
  shift 2
  if [ "$#" -gt 0 ]; then
    cmake --build "$dir" -j "$jobs" --target "$@"
  else
    cmake --build "$dir" -j "$jobs"
  fi
}
suite() { # suite DIR JOBS [CTEST ARGUMENTS...]
  local dir=$1 jobs=$2
  shift 2
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "$@" 2>&1 |
    tee "$dir/ctest.log"
}
# The runs of the binary (label "runs") from the test tree's runner, against
# the zarvok of the AddressSanitizer tree: the runs are what it checks, not
# the runner. Those under Wine were the suite's, and so is the Wine server.
sanitized_runs() {
  ZARVOK_SANITIZED_BINARY="$PWD/$SAN_DIR/zarvok" ctest --test-dir "$BUILD_DIR" --output-on-failure \
    --no-tests=error -j "$1" -L '^runs$' -E '/Wine( |$)|^Wine|^Windows' --fixture-exclude-any '.*' 2>&1 |
    tee "$SAN_DIR/ctest-runs.log"
}
# Only what runs threads: the pool's unit tests and the runs at several -j
# (the whole suite would not fit a small machine's time). The binary that the
# runs start inherits TSAN_OPTIONS.
thread_suite() {
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
    suite "$THREAD_DIR" "$1" \
    -R '^(EntryPoolTest|WorkQueueTest|PathConflictsTest|DirectoryCacheTest|JobsTest)\.'
}
release() {
  RELEASE_BUILD_DIR="$BUILD_DIR-release" RELEASE_LINUX_TREE="$PWD/$BUILD_DIR" \
    RELEASE_WINDOWS_TREE="$PWD/$BUILD_DIR/windows" bash tools/check_release.sh
}
fuzz() {
  local dir="$SAN_DIR/fuzz"
  mkdir -p "$dir/corpus" "$dir/seeds" "$dir/findings"
  "$SAN_DIR/make_fuzz_seeds" "$dir/seeds"
  # A finding stops the run; keep it in tests/fuzz/regressions once fixed.
  "$SAN_DIR/zarvok_fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -max_len=65536 \
    -artifact_prefix="$dir/findings/" -print_final_stats=1 "$dir/corpus" "$dir/seeds" \
    >"$dir/fuzz.log" 2>&1 || {
    tail -n 40 "$dir/fuzz.log"
    return 1
  }
  tail -n 12 "$dir/fuzz.log"
}

# Steps in a row inside one step beside the others.
test_tree_steps() {
  alone "the suite, with the Windows build under Wine" suite "$BUILD_DIR" "$JOBS"
  # After the suite, whose last test ends the Wine server that both use.
  alone "release packages: lintian, install, run and remove the .deb; the .zip under Wine" release
  alone "the runs again, against zarvok under AddressSanitizer and UndefinedBehaviorSanitizer" \
    sanitized_runs "$JOBS"
}
thread_build_then_suite() {
  alone "build the pool's tests under ThreadSanitizer" \
    build "$THREAD_DIR" "$SHARE" zarvok zarvok_pool_tests zarvok_jobs_tests
  alone "the pool's tests under ThreadSanitizer" thread_suite "$SHARE"
}

alone "formatting" formatting
alone "configure the test, AddressSanitizer and ThreadSanitizer trees" configure

# The test tree: zarvok, its tests and the Windows cross build, which the
# e2e tests do not wait for (only the Wine runs need it). The fuzzer, which
# runs for a fixed time, needs the AddressSanitizer tree as early as can be.
beside "build the test tree" build "$BUILD_DIR" "$JOBS"
beside "clang-tidy" tidy
beside "build under AddressSanitizer and UndefinedBehaviorSanitizer" build "$SAN_DIR" "$SHARE"
together

beside "fuzz the extractor for ${FUZZ_SECONDS:-60} s" fuzz
beside "the suite, the release packages, the runs under AddressSanitizer" test_tree_steps
beside "the suite under AddressSanitizer and UndefinedBehaviorSanitizer" suite "$SAN_DIR" "$SHARE"
beside "the pool's tests under ThreadSanitizer" thread_build_then_suite
# The browser's tests, where the tree has them: the script installs what
# they need and prints its own "N passed, N failed" line.
if [ -f tools/run_web_tests.sh ]; then
  beside "the browser's tests" env ZARVOK_BUILD_DIR="$PWD/$BUILD_DIR" ZARVOK_JOBS="$SHARE" \
    bash tools/run_web_tests.sh
fi
together

# Every suite passed (a failure has ended the script before this line).
passed=$(grep -hoE 'tests failed out of [0-9]+' "$BUILD_DIR/ctest.log" "$SAN_DIR/ctest.log" \
  "$SAN_DIR/ctest-runs.log" \
  "$THREAD_DIR/ctest.log" |
  awk '{ total += $NF } END { print total }')
web=0
for log in "$LOG_DIR"/*browser*.log; do
  [ -f "$log" ] || continue
  web=$(sed -nE 's/^([0-9]+) passed, 0 failed.*/\1/p' "$log" | tail -n 1)
done
cpu_now
echo "-- everything: $((SECONDS - started)) s on $JOBS processors, $CPU s of processor time"
echo "tests: $((passed + ${web:-0})) passed, 0 failed"
