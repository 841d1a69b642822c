#!/usr/bin/env bash
# The long options that 'zarvok --help' lists are the ones the man page, the
# bash completion and the README's table of options know, no more and no
# fewer; names that differ are named.
# Usage: man_options_test.sh ZARVOK-BINARY MAN-PAGE COMPLETION-FILE [README]
set -uo pipefail
binary=$1 man_page=$2 completion=$3 readme=${4:-}

# "  -o, --output DIR   ..." and "      --version   ..." lines of the usage text.
from_help=$("$binary" --help | sed -n 's/^  *\(-[[:alnum:]], \)\{0,1\}--\([[:alnum:]][[:alnum:]-]*\).*/\2/p' |
  LC_ALL=C sort -u)
# ".It Fl o Ar dir , Fl \-output Ar dir": the entries of the option list.
from_man=$(grep '^\.It .*Fl' "$man_page" | grep -oE 'Fl \\?-[[:alnum:]][[:alnum:]-]*' |
  sed -E 's/^Fl \\?-//' | LC_ALL=C sort -u)
# What the completion offers for "zarvok --".
from_completion=$(bash -c 'source "$1"
  COMP_WORDS=(zarvok --) COMP_CWORD=1
  _zarvok && printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" | sed -n 's/^--//p' | LC_ALL=C sort -u)

# "| `-o DIR`, `--output DIR` | ...": the first cell of the table's rows.
from_readme=""
if [ -n "$readme" ]; then
  from_readme=$(sed -n '/^## Options/,/^## /p' "$readme" | grep '^| `-' | cut -d'|' -f2 |
    grep -oE '`--[[:alnum:]][[:alnum:]-]*' | sed 's/^`--//' | LC_ALL=C sort -u)
fi

if ! grep -qx help <<<"$from_help"; then
  echo "found no long options in the output of '$binary --help':"
  "$binary" --help
  exit 1
fi

# One line: "--a --b".
spelled() { sed 's/^/--/' <<<"$1" | paste -sd ' '; }

status=0
compare() {
  local what=$1 names=$2 only
  only=$(LC_ALL=C comm -23 <(echo "$from_help") <(echo "$names"))
  if [ -n "$only" ]; then
    echo "in --help, not in $what: $(spelled "$only")"
    status=1
  fi
  only=$(LC_ALL=C comm -13 <(echo "$from_help") <(echo "$names"))
  if [ -n "$only" ]; then
    echo "in $what, not in --help: $(spelled "$only")"
    status=1
  fi
}
compare "the man page ($man_page)" "$from_man"
compare "the bash completion ($completion)" "$from_completion"
[ -n "$readme" ] && compare "the README's options ($readme)" "$from_readme"
if [ "$status" -eq 0 ]; then
  echo "long options of --help, the man page, the bash completion${readme:+ and the README} agree: $(spelled "$from_help")"
fi
exit "$status"
