#!/usr/bin/env bash
# Renders the panel window offscreen to docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
ninja -C build morvek-screenshot
mkdir -p docs
QT_QPA_PLATFORM=offscreen ./build/bin/morvek-screenshot docs/screenshot.png "$@"
echo "wrote docs/screenshot.png"
