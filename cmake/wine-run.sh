#!/usr/bin/env bash
# Runs a Windows program under Wine for the cross build's tests: a Wine prefix kept for these runs
# (created once, under a lock, so parallel tests do not race to create it), one server kept up for the
# whole run, a program Wine failed to start started again, no Wine debug chatter, no offer to install
# Mono or Gecko.
set -euo pipefail
export WINEPREFIX="${MORVEK_WINEPREFIX:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/morvekplc-wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot --init >/dev/null 2>&1 || true
      wineserver --wait || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# A server that stays 10 s after its last client, so the tests of a run share one. Exits at once when a
# server is already up.
wineserver -p10 >/dev/null 2>&1 || true

# Now and then Wine fails to start a program at all: it exits non-zero at once, having printed nothing.
# Every program run here prints something once it runs (the tests' names and results), so a failure with
# no output at all is started again, at most twice, and said so on the error stream; any other result,
# a test's own failure included, is passed on as it came.
out="$(mktemp)"
err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  rc=0
  wine "$@" >"$out" 2>"$err" || rc=$?
  if [ "$rc" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$attempt" -eq 3 ]; then break; fi
  echo "wine-run.sh: wine exited with status $rc before the program printed anything; starting it again" >&2
  sleep 1
done
cat "$out"
cat "$err" >&2
exit "$rc"
