#!/usr/bin/env bash
# Builds the release packages from scratch and puts them into dist/: the
# Linux .deb and .tar.gz (a Release build with Debian's hardening flags, as
# tools/release_flags.sh sets them) and the Windows .zip (the mingw-w64 cross
# build). Prints their names and sizes.
# The build trees go to RELEASE_BUILD_DIR (build-release by default);
# ZARVOK_WERROR=ON fails them on any compiler warning (the release check).
# With RELEASE_LINUX_TREE and RELEASE_WINDOWS_TREE, nothing is built: the
# packages are made from those trees, built already with the same flags (the
# test script's tree and the Windows tree inside it), which is checked.
# Needs cmake, ninja-build, g++, pkg-config, libdeflate-dev, dpkg-dev,
# g++-mingw-w64-x86-64 and libz-mingw-w64-dev (Debian 12).
set -euo pipefail
cd "$(dirname "$0")/.."

build_root="${RELEASE_BUILD_DIR:-build-release}"
werror="-DZARVOK_WERROR=${ZARVOK_WERROR:-OFF}"
version=$(sed -n 's/^project(zarvok VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
if [ -z "$version" ]; then
  echo "make_release.sh: no 'project(zarvok VERSION ...)' in CMakeLists.txt" >&2
  exit 1
fi
for tool in cmake cpack ninja g++ dpkg-buildflags dpkg-shlibdeps x86_64-w64-mingw32-g++-posix; do
  if ! command -v "$tool" >/dev/null; then
    echo "make_release.sh: '$tool' is missing; see the comment at the top of this script" >&2
    exit 1
  fi
done
if [ -n "$(git status --porcelain 2>/dev/null)" ]; then
  echo "make_release.sh: note: the working tree has changes that are not committed" >&2
fi

# shellcheck source=tools/release_flags.sh
source tools/release_flags.sh
# cached TREE NAME: the value that TREE's CMakeCache.txt holds for NAME.
cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }
# expect_configured TREE -DNAME=VALUE...: fails unless TREE was configured so
# (the build type and flags that the packages need).
expect_configured() {
  local tree=$1 arg name value
  shift
  [ -f "$tree/CMakeCache.txt" ] || {
    echo "make_release.sh: $tree is no CMake build tree" >&2
    exit 1
  }
  for arg in "$@"; do
    name=${arg#-D}
    name=${name%%=*}
    value=${arg#*=}
    if [ "$(cached "$tree" "$name")" != "$value" ]; then
      echo "make_release.sh: $tree has $name='$(cached "$tree" "$name")', the release needs '$value'" >&2
      exit 1
    fi
  done
}

mkdir -p dist
if [ -n "${RELEASE_LINUX_TREE:-}" ] || [ -n "${RELEASE_WINDOWS_TREE:-}" ]; then
  linux=${RELEASE_LINUX_TREE:?RELEASE_WINDOWS_TREE needs RELEASE_LINUX_TREE}
  windows=${RELEASE_WINDOWS_TREE:?RELEASE_LINUX_TREE needs RELEASE_WINDOWS_TREE}
  echo "== zarvok $version from the built trees $linux and $windows"
  expect_configured "$linux" "${release_cmake_args[@]}"
  expect_configured "$windows" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
  if [ "${ZARVOK_WERROR:-OFF}" = ON ]; then
    expect_configured "$linux" -DZARVOK_WERROR=ON
    expect_configured "$windows" -DZARVOK_WERROR=ON
  fi
  [ "$(cached "$windows" CMAKE_TOOLCHAIN_FILE)" = "$PWD/cmake/mingw-w64-x86_64.cmake" ] || {
    echo "make_release.sh: $windows is not the mingw-w64 cross build" >&2
    exit 1
  }
  for built in "$linux/zarvok" "$windows/zarvok.exe"; do
    [ -f "$built" ] || {
      echo "make_release.sh: $built is not built" >&2
      exit 1
    }
  done
else
  rm -rf "$build_root"
  linux="$build_root/linux"
  windows="$build_root/windows"

  echo "== Linux release build of zarvok $version"
  cmake -S . -B "$linux" -G Ninja "${release_cmake_args[@]}" \
    -DZARVOK_BUILD_TESTS=OFF -DZARVOK_BUILD_BENCH=OFF "$werror"
  # Only what ships; the sample writer and the like are built by whoever needs them.
  cmake --build "$linux" --target zarvok

  echo "== Windows cross build of zarvok $version"
  cmake -S . -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$werror"
  cmake --build "$windows" --target zarvok
fi
rm -rf "$linux/packages" "$windows/packages"
cpack --config "$linux/CPackConfig.cmake" -B "$linux/packages"
cpack --config "$windows/CPackConfig.cmake" -B "$windows/packages"

packages=(
  "zarvok_${version}_$(dpkg --print-architecture).deb"
  "zarvok-${version}-linux-$(uname -m).tar.gz"
  "zarvok-${version}-windows-x86_64.zip"
)
for package in "${packages[@]}"; do
  made=$(find "$linux/packages" "$windows/packages" -maxdepth 1 -name "$package")
  if [ -z "$made" ]; then
    echo "make_release.sh: cpack did not make $package" >&2
    exit 1
  fi
  cp "$made" "dist/$package"
done

echo
echo "Release $version:"
for package in "${packages[@]}"; do
  size=$(stat -c %s "dist/$package")
  printf '  %-44s %9s bytes (%s)\n' "dist/$package" "$size" "$(numfmt --to=iec "$size")"
done
