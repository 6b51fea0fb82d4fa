#!/usr/bin/env bash
# Runs a Windows program under Wine for the cross build's tests: a Wine prefix kept for these runs
# (created once, under a lock, so parallel tests do not race to create it), one server kept up for the
# whole run, no Wine debug chatter, no offer to install Mono or Gecko.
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
# A server that stays 10 s after its last client: otherwise a test starting just as the server of the
# one before shuts down can fail before it runs. Exits at once when a server is already up.
wineserver -p10 >/dev/null 2>&1 || true
exec wine "$@"
