#!/usr/bin/env bash
# The options that 'zarvok --help' lists are the ones the man page, the
# README's table of options and the bash completion know, no more and no
# fewer, each with the same short and long spelling; names that differ are
# named.
# Usage: man_options_test.sh ZARVOK-BINARY MAN-PAGE COMPLETION-FILE README
set -uo pipefail
if [ "$#" -ne 4 ]; then
  echo "usage: man_options_test.sh ZARVOK-BINARY MAN-PAGE COMPLETION-FILE README" >&2
  exit 2
fi
binary=$1 man_page=$2 completion=$3 readme=$4
for file in "$man_page" "$completion" "$readme"; do
  [ -r "$file" ] || {
    echo "cannot read $file"
    exit 1
  }
done

# Each source gives one line per option, its spellings in order: "-o --output"
# or "--json".
sorted() { LC_ALL=C sort -u; }

# "  -o, --output DIR   ..." and "      --version   ..." lines of the usage text.
from_help=$("$binary" --help | sed -n -E 's/^ +((-[[:alnum:]]), )?(--[[:alnum:]][[:alnum:]-]*).*/\2 \3/p' |
  sed 's/^ //' | sorted)
# ".It Fl o Ar dir , Fl \-output Ar dir": the entries of the option list, where
# "Fl o" is -o and "Fl \-output" is --output.
from_man=$(grep '^\.It .*Fl' "$man_page" | while IFS= read -r line; do
  grep -oE 'Fl (\\-)?[[:alnum:]][[:alnum:]-]*' <<<"$line" | sed -E 's/^Fl (\\-)?/-\1/; s/\\//' |
    paste -sd ' '
done | sorted)
# The README's table of options, found by its shape wherever it stands: a
# table whose every row begins with a cell like "`-o DIR`, `--output DIR`",
# or whose first column is headed "Option" (its rows of options, then).
from_readme=$(awk '
  function flush() {
    if (rows > 0 && (options == rows || headed)) printf "%s", kept
    rows = 0; options = 0; kept = ""; line_in_table = 0; headed = 0
  }
  /^\|/ {
    line_in_table++
    split($0, cells, "|")
    if (line_in_table == 1) headed = cells[2] ~ /^ *Options? *$/
    if (line_in_table <= 2) next  # the header and the |---| line under it
    rows++
    if (cells[2] ~ /^ *`-/) {
      options++
      spelled = ""
      rest = cells[2]
      while (match(rest, /`-[-[:alnum:]]+/)) {
        spelled = spelled (spelled == "" ? "" : " ") substr(rest, RSTART + 1, RLENGTH - 1)
        rest = substr(rest, RSTART + RLENGTH)
      }
      kept = kept spelled "\n"
    }
    next
  }
  { flush() }
  END { flush() }
' "$readme" | sorted)
# What the completion offers for "zarvok -": every spelling, short and long.
from_completion=$(bash -c 'source "$1"
  COMP_WORDS=(zarvok -) COMP_CWORD=1
  _zarvok && printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" | sorted)

if ! grep -qx -- '-h --help' <<<"$from_help"; then
  echo "found no '-h, --help' in the output of '$binary --help':"
  "$binary" --help
  exit 1
fi

# One line: "[-o --output] [--json]".
spelled() { sed 's/.*/[&]/' <<<"$1" | paste -sd ' '; }

status=0
compare() {
  local what=$1 expected=$2 names=$3 only
  if [ -z "$names" ]; then
    echo "found no options in $what"
    status=1
    return
  fi
  only=$(LC_ALL=C comm -23 <(echo "$expected") <(echo "$names"))
  if [ -n "$only" ]; then
    echo "in --help, not in $what: $(spelled "$only")"
    status=1
  fi
  only=$(LC_ALL=C comm -13 <(echo "$expected") <(echo "$names"))
  if [ -n "$only" ]; then
    echo "in $what, not in --help: $(spelled "$only")"
    status=1
  fi
}
compare "the man page ($man_page)" "$from_help" "$from_man"
compare "the README's table of options ($readme)" "$from_help" "$from_readme"
compare "the bash completion ($completion)" "$(tr ' ' '\n' <<<"$from_help" | sorted)" "$from_completion"
if [ "$status" -eq 0 ]; then
  echo "the options of --help, the man page, the README and the bash completion agree: $(spelled "$from_help")"
fi
exit "$status"
