#!/usr/bin/env bash
# Lints a man page with mandoc and prints what it finds; fails when it finds
# anything. What mandoc says about where the page stands rather than about its
# text is left out: an .Os that names the package (as a page of no BSD base
# system should) and an .Xr to a page that this machine lacks or has not
# indexed.
set -euo pipefail
[ "$#" -eq 1 ] || {
  echo "usage: lint_man_page.sh PAGE" >&2
  exit 2
}
found=$(mandoc -Tlint "$1" 2>&1 |
  grep -v -e 'STYLE: operating system explicitly specified: Os zarvok ' \
    -e 'STYLE: referenced manual not found: Xr ' \
    -e '^mandoc: outdated mandoc.db lacks .* entry, run makewhatis ' || true)
if [ -n "$found" ]; then
  echo "$found"
  exit 1
fi
