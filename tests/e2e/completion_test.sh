#!/usr/bin/env bash
# The bash completion loads cleanly and offers what each place on the line
# takes: options, .iwd archives and directories, directories after -o, any
# file once -c is given. That it offers the options that --help lists is
# man_options_test.sh's check. Usage: completion_test.sh COMPLETION-FILE
set -uo pipefail
if [ "$#" -ne 1 ]; then
  echo "usage: completion_test.sh COMPLETION-FILE" >&2
  exit 2
fi
completion=$1

# Loading it must print nothing and register the function.
load_output=$(bash -c 'source "$1" && complete -p zarvok' _ "$completion" 2>&1)
if [ "$load_output" != "complete -F _zarvok zarvok" ]; then
  echo "loading $completion: expected 'complete -F _zarvok zarvok', got:"
  echo "$load_output"
  exit 1
fi

# shellcheck source=/dev/null
source "$completion"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub "with space"
touch a.iwd B.IWD notes.txt sub/inner.iwd "with space/x.iwd" ./-dash.iwd

failures=0
# expect "WORDS ON THE LINE" "EXPECTED REPLIES, sorted, one per line"
# The last word is the one being completed.
expect() {
  local line=$1 expected=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zarvok 2>/dev/null
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort -u)
  if [ "$got" != "$expected" ]; then
    echo "completing '$line': expected"
    sed 's/^/    /' <<<"$expected"
    echo "  got"
    sed 's/^/    /' <<<"$got"
    failures=$((failures + 1))
  fi
}

archives=$'-dash.iwd\nB.IWD\na.iwd\nsub\nwith space'
everything=$'-dash.iwd\nB.IWD\na.iwd\nnotes.txt\nsub\nwith space'
expect "zarvok --ou" "--output"
expect "zarvok --no" "--no-wait"
expect "zarvok --in" $'--in-place\n--include'
expect "zarvok -" "$(printf '%s\n' -O -c -h -i -j -k -l -n -o -p -q -t -u -v -x --convert --exclude \
  --help --in-place --include --jobs --json --keep --list --no-wait --output --pcm --quiet --test --to-stdout \
  --update --verbose --version | LC_ALL=C sort)"
expect "zarvok --to" "--to-stdout"
expect "zarvok --ver" $'--verbose\n--version'
expect "zarvok -O " "$archives"
expect "zarvok -tvk -- " "$archives"
expect "zarvok " "$archives"
expect "zarvok a" "a.iwd"
expect "zarvok sub/" "sub/inner.iwd"
expect "zarvok with" "with space"
expect "zarvok -o " $'sub\nwith space'
expect "zarvok --output " $'sub\nwith space'
expect "zarvok --output = " $'sub\nwith space'
expect "zarvok --output = w" "with space"
expect "zarvok -i " ""
expect "zarvok --exclude " ""
expect "zarvok -c " "$everything"
expect "zarvok --convert -n " "$everything"
expect "zarvok -nc " "$everything"
expect "zarvok -oc " "$archives"
expect "zarvok -o -c " "$archives"
expect "zarvok -- -d" "-dash.iwd"
expect "zarvok -c -- n" "notes.txt"

if [ "$failures" -ne 0 ]; then
  echo "$failures completion checks failed"
  exit 1
fi
echo "bash completion: all checks passed"
