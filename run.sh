#!/usr/bin/env bash
# Sets up the machine, builds the panel and starts it beside the bundled PLC
# simulator (a demo that changes some words every 500 ms).
#
# The simulator listens on 127.0.0.1: MC protocol on port 5000 (TCP and UDP),
# FINS on port 9600 (UDP and FINS/TCP). On the first run (no settings file)
# the panel is pointed at it, so pressing the marked maker button connects.
# MORVEK_NO_SIM=1 starts the panel alone, e.g. for a real PLC.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build morvekplc plcsim

BIN="$PWD/build/bin"
SETTINGS="$BIN/FMorvekPLC1.txt"
MC_PORT="${MORVEK_SIM_MC_PORT:-5000}"
FINS_PORT="${MORVEK_SIM_FINS_PORT:-9600}"

sim_pid=""
cleanup() { if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
trap "exit 130" INT TERM

if [ "${MORVEK_NO_SIM:-0}" != "1" ]; then
  "$BIN/plcsim" --listen 127.0.0.1 --mc-tcp "$MC_PORT" --mc-udp "$MC_PORT" \
    --fins-udp "$FINS_PORT" --fins-tcp "$FINS_PORT" --fins-node 1 --demo </dev/null &
  sim_pid=$!
  if [ ! -f "$SETTINGS" ]; then
    # Settings file: address, port, transport, maker, start device, rows 1..16.
    {
      printf '\xEF\xBB\xBF'
      printf '%s\r\n' 127.0.0.1 "$MC_PORT" TCP1ON BM X0
      for i in $(seq 1 16); do printf '\r\n'; done
    } >"$SETTINGS"
  fi
fi

"$BIN/morvekplc"
