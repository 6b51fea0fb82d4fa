#!/usr/bin/env bash
# Renders the panel window offscreen to docs/screenshot.png: connected over
# MC/TCP to the bundled simulator, with a few words set.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
ninja -C build morvek-screenshot plcsim
mkdir -p docs

work="$(mktemp -d)"
sim_pid=""
cleanup() { if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi; rm -rf "$work"; }
trap cleanup EXIT

printf 'X0=0x0005\nX10=0x8001\nX20=0x00FF\nX30=0x1234\nX70=0xF00F\nXA0=0x0100\n' >"$work/memory.txt"
mkfifo "$work/ready"
./build/bin/plcsim --mc-tcp 0 --memory "$work/memory.txt" </dev/null >"$work/ready" &
sim_pid=$!
read -r line <"$work/ready"
port="$(sed -n 's/.*mc-tcp=\([0-9]*\).*/\1/p' <<<"$line")"
{
  printf '\xEF\xBB\xBF'
  printf '%s\r\n' 127.0.0.1 "$port" TCP1ON BM X0
  for i in $(seq 1 16); do printf '\r\n'; done
} >"$work/FMorvekPLC1.txt"
printf '\xEF\xBB\xBFP1;X10:0\r\n' >"$work/FMorvekPLC2.txt"

QT_QPA_PLATFORM=offscreen ./build/bin/morvek-screenshot docs/screenshot.png "$work" --connect
echo "wrote docs/screenshot.png"
