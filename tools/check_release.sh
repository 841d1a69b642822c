#!/usr/bin/env bash
# Builds the release packages (tools/make_release.sh; with RELEASE_LINUX_TREE
# and RELEASE_WINDOWS_TREE, made from those trees instead) and checks them as a
# user meets them: the man page lints clean, lintian finds nothing wrong with
# the .deb, which installs, runs from PATH, has its man page found and
# extracts a sample archive, and is removed again; the Windows .zip unpacks
# and its zarvok.exe extracts the sample beside itself under Wine.
# Installs and removes the package "zarvok" (uses sudo when not root).
# WINEPREFIX may name an existing prefix to save booting a new one.
# The release builds fail on any compiler warning.
set -euo pipefail
cd "$(dirname "$0")/.."
# Listings are taken whole before they are searched: with pipefail, a
# "grep -q" that stops reading early fails the command that feeds it.
repo=$PWD

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
build_root="${RELEASE_BUILD_DIR:-build-release}"
case $build_root in /*) ;; *) build_root="$repo/$build_root" ;; esac
export RELEASE_BUILD_DIR="$build_root" ZARVOK_WERROR=ON
export WINEPREFIX="${WINEPREFIX:-$build_root/wineprefix}" WINEDEBUG=-all
version=$(sed -n 's/^project(zarvok VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)

fail() {
  echo "check_release.sh: $*" >&2
  exit 1
}

work=""
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then $SUDO apt-get remove -y -qq zarvok >/dev/null 2>&1 || true; fi
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

echo "-- the man page lints clean"
lint=$(bash tools/lint_man_page.sh doc/zarvok.1) || fail "mandoc -Tlint doc/zarvok.1:"$'\n'"$lint"

bash tools/make_release.sh
linux_tree="${RELEASE_LINUX_TREE:-$build_root/linux}"
deb="$repo/dist/zarvok_${version}_$(dpkg --print-architecture).deb"
zip="$repo/dist/zarvok-${version}-windows-x86_64.zip"
work=$(mktemp -d)
# The sample writer does not ship; it is built in the release tree for the check.
cmake --build "$linux_tree" --target make_sample_archive >/dev/null
"$linux_tree/make_sample_archive" "$work/x.iwd"
# The names the sample's sound files get, from the tool's own listing (its
# header and total left out; the sample's names end in .wav, so they are the files').
mapfile -t sounds < <("$linux_tree/zarvok" -l "$work/x.iwd" | tail -n +2 | head -n -1 | cut -f1)
[ "${#sounds[@]}" -gt 0 ] || fail "the sample archive lists no sound entry"
echo "-- the sample archive: ${#sounds[@]} sound entries"

echo "-- the .tar.gz holds the installed tree, stripped"
tarball="$repo/dist/zarvok-${version}-linux-$(uname -m).tar.gz"
top="zarvok-${version}-linux-$(uname -m)"
listing=$(tar -tzf "$tarball")
for file in bin/zarvok share/man/man1/zarvok.1 share/bash-completion/completions/zarvok \
  share/doc/zarvok/README.md share/doc/zarvok/LICENSE; do
  grep -qx "$top/$file" <<<"$listing" || fail "$tarball holds no $top/$file"
done
tar -xzf "$tarball" -C "$work" "$top/bin/zarvok"
! grep -q '\.symtab' <<<"$(readelf -S "$work/$top/bin/zarvok")" || fail "bin/zarvok in $tarball is not stripped"

echo "-- lintian"
lintian -I --fail-on error,warning "$deb" || fail "lintian found errors or warnings in $deb"

echo "-- install the .deb"
installed=1
$SUDO apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 || fail "apt-get install:"$'\n'"$(cat "$work/apt.log")"
mkdir "$work/linux"
cd "$work/linux"
[ "$(command -v zarvok)" = /usr/bin/zarvok ] || fail "zarvok on PATH is '$(command -v zarvok)'"
[ "$(zarvok --version)" = "zarvok $version" ] ||
  fail "zarvok --version says '$(zarvok --version)', CMake's version is $version"

page=/usr/share/man/man1/zarvok.1.gz
if grep -q '/usr/share/man' <<<"$(grep -hs '^path-exclude' /etc/dpkg/dpkg.cfg.d/* || true)"; then
  # Minimal images drop manual pages at install; check the package's page instead.
  echo "note: dpkg excludes /usr/share/man here; checking the page inside the .deb"
  dpkg-deb -x "$deb" "$work/unpacked"
  [ "$(man -w -M "$work/unpacked/usr/share/man" zarvok)" = "$work/unpacked$page" ] ||
    fail "man does not find the page of the .deb"
else
  grep -qx "$page" <<<"$(dpkg -L zarvok)" || fail "the package does not list $page"
  [ "$(man -w zarvok)" = "$page" ] || fail "man -w zarvok says '$(man -w zarvok 2>&1)'"
fi
bash -c 'source /usr/share/bash-completion/completions/zarvok && complete -p zarvok' >/dev/null ||
  fail "the installed bash completion does not load"

zarvok -n "$work/x.iwd" >/dev/null 2>&1 || fail "zarvok -n x.iwd exited with $?"
for sound in "${sounds[@]}"; do
  [ -s "$work/linux/$sound" ] || fail "the installed zarvok did not write $sound into the current directory"
done

echo "-- remove the .deb"
$SUDO apt-get remove -y -qq zarvok >"$work/apt.log" 2>&1 || fail "apt-get remove:"$'\n'"$(cat "$work/apt.log")"
installed=0
hash -r
! command -v zarvok >/dev/null || fail "zarvok is still on PATH after the removal"

echo "-- the Windows .zip under Wine"
mkdir "$work/windows" "$work/elsewhere"
(cd "$work/windows" && unzip -q "$zip")
exe_dir="$work/windows/zarvok-${version}-windows-x86_64"
[ -f "$exe_dir/zarvok.exe" ] || fail "the .zip holds no zarvok-${version}-windows-x86_64/zarvok.exe"
! grep -q '\.debug' <<<"$(x86_64-w64-mingw32-objdump -h "$exe_dir/zarvok.exe")" ||
  fail "zarvok.exe in the .zip is not stripped"
lines=$(wc -l <"$exe_dir/README.txt")
if [ "$lines" -eq 0 ] || [ "$(grep -c $'\r$' "$exe_dir/README.txt")" -ne "$lines" ]; then
  fail "README.txt in the .zip does not end every line with CR LF"
fi
# Started from another directory: the sounds go beside the exe all the same.
cd "$work/elsewhere"
status=0
env -u DISPLAY wine "$exe_dir/zarvok.exe" -n ../x.iwd >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "zarvok.exe -n x.iwd under Wine exited with $status"
for sound in "${sounds[@]}"; do
  [ -s "$exe_dir/$sound" ] || fail "zarvok.exe did not write $sound beside itself"
done
[ -z "$(ls -A "$work/elsewhere")" ] || fail "zarvok.exe wrote into the current directory"

echo "release packages: all checks passed"
