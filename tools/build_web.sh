#!/usr/bin/env bash
# Builds the browser page into build-web/site/: the tool's own C++ (the ZIP
# reader, the sound files, the names and the words) compiled to WebAssembly
# with clang's wasm32-wasi target, beside the page's HTML, script and
# stylesheet. Installs the Debian packages it needs (sudo when not root).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-web"
site="$out/site"

bash "$root/tools/install_packages.sh" clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 \
  libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32

# The core's files that make no system call (cmake/portable_sources.cmake,
# which the tool's core library builds too), and the page's own.
mapfile -t sources < <(sed -nE 's/^  (src\/[^ ]+\.cpp)$/\1/p' "$root/cmake/portable_sources.cmake")
sources+=(
  src/web/browser_inflater.cpp
  src/web/crc32_combine.cpp
  src/web/crc32_table.cpp
  src/web/memory_output.cpp
  src/web/page_archive.cpp
  src/web/page_exports.cpp
  src/web/page_words.cpp
  src/web/page_zone.cpp
  src/web/thread_exit.cpp
)

mkdir -p "$out/obj" "$site"
flags=(--target=wasm32-wasi -std=c++20 -O2 -msimd128 -fno-exceptions -fno-rtti -Wall -Wextra -Wpedantic
  -Werror -I"$root/src" -DNDEBUG)
objects=()
pids=()
for source in "${sources[@]}"; do
  object="$out/obj/$(echo "${source%.cpp}" | tr / _).o"
  objects+=("$object")
  # Each file again only when it or a header changed since.
  if [ ! -e "$object" ] || [ -n "$(find "$root/src" -newer "$object" -name '*.[ch]*' -print -quit)" ]; then
    clang++-14 "${flags[@]}" -c "$root/$source" -o "$object" &
    pids+=($!)
    if [ "${#pids[@]}" -ge 4 ]; then
      wait "${pids[0]}"
      pids=("${pids[@]:1}")
    fi
  fi
done
for pid in "${pids[@]}"; do wait "$pid"; done

# A reactor: no main, its functions called by the page after _initialize.
clang++-14 --target=wasm32-wasi -mexec-model=reactor -fuse-ld=lld -O2 -fno-exceptions \
  -Wl,--strip-all -Wl,--initial-memory=16777216 -Wl,--max-memory=4294967296 \
  -o "$site/zarvok.wasm" "${objects[@]}"

cp "$root/web/index.html" "$root/web/zarvok.css" "$site/"
# The module is also inside the script, for a page opened from a file on the
# disk, where the browser lets no script fetch a file beside it.
{
  printf "var kEmbeddedModule = '%s';\n" "$(base64 -w0 "$site/zarvok.wasm")"
  cat "$root/web/zarvok.js"
} > "$site/zarvok.js"

echo "The page is in $site/ ($(stat -c %s "$site/zarvok.wasm") bytes of WebAssembly)."
echo "Open $site/index.html in a browser, or serve it:"
echo "  python3 -m http.server -d build-web/site    (then http://localhost:8000/)"
