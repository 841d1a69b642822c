#!/usr/bin/env bash
# Builds the release packages from scratch and puts them into dist/: the
# Linux .deb and .tar.gz (a Release build with Debian's hardening flags) and
# the Windows .zip (the mingw-w64 cross build). Prints their names and sizes.
# The build trees go to RELEASE_BUILD_DIR (build-release by default);
# ZARVOK_WERROR=ON fails them on any compiler warning (the release check).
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

rm -rf "$build_root"
mkdir -p dist
linux="$build_root/linux"
windows="$build_root/windows"

echo "== Linux release build of zarvok $version"
# What Debian's own packages are built with: fortify, stack protector,
# read-only relocations bound at start.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZARVOK_BUILD_TESTS=OFF -DZARVOK_BUILD_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$werror" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
# Only what ships; the sample writer and the like are built by whoever needs them.
cmake --build "$linux" --target zarvok
cpack --config "$linux/CPackConfig.cmake" -B "$linux/packages"

echo "== Windows cross build of zarvok $version"
cmake -S . -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$werror"
cmake --build "$windows" --target zarvok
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
