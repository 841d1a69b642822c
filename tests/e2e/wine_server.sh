#!/usr/bin/env bash
# The one Wine prefix and server of a test run. "start" makes the prefix,
# if it is not there yet, under a server that stays up until "stop", so that
# the Wine runs of the suite neither start a server each nor race to make
# the prefix. Usage: wine_server.sh start|stop PREFIX
set -euo pipefail
if [ "$#" -ne 2 ]; then
  echo "usage: wine_server.sh start|stop PREFIX" >&2
  exit 2
fi
export WINEPREFIX=$2 WINEDEBUG=-all
case $1 in
  start)
    # The server is known by the prefix directory, which must exist first.
    # It and the services that wineboot starts outlive this script: they get
    # none of its output, which ctest reads to its end before the test ends.
    mkdir -p "$WINEPREFIX"
    log="$WINEPREFIX/wineboot.log"
    # A server already up for this prefix (a run that was cut short) serves as well.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    if ! wineboot -i </dev/null >"$log" 2>&1; then
      cat "$log"
      exit 1
    fi
    ;;
  stop) wineserver -k || true ;;
  *)
    echo "wine_server.sh: start or stop, not '$1'" >&2
    exit 2
    ;;
esac
