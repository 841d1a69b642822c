# shellcheck shell=bash disable=SC2034
# Sourced: the CMake arguments of the Linux release build, in the array
# release_cmake_args. A Release build with what Debian's own packages are
# built with: fortify, stack protector, read-only relocations bound at start.
# make_release.sh builds with them, and the test script builds its test tree
# with them, so that the packages are made from the tree that was tested.
# Run from the top of the source tree (the flags map the build's paths).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
release_cmake_args=(
  -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
  # What ships is built by whoever builds the tree; packing builds nothing more.
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
)
