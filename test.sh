#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test through CTest:
#  1. the whole project (window tests run headless on the offscreen platform);
#  2. everything without widgets again under AddressSanitizer + UBSan;
#  3. the same under ThreadSanitizer (transport, simulator and poll-thread tests);
#  4. the part that needs no Qt (frames, transport, simulator) built for Windows with MinGW-w64,
#     its tests run under Wine.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
JOBS="${MORVEK_JOBS:-$(nproc)}"

run_build() {
  local dir="$1"; shift
  local start=$SECONDS
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  ninja -C "$dir" -j "$JOBS"
  ctest --test-dir "$dir" --output-on-failure -j "$JOBS" --timeout 300
  echo "test.sh: $dir built and tested in $((SECONDS - start)) s"
}

run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DMORVEK_GUI=OFF -DMORVEK_BENCH=OFF -DMORVEK_SANITIZE=address
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
  run_build build-tsan -DCMAKE_BUILD_TYPE=Debug -DMORVEK_GUI=OFF -DMORVEK_BENCH=OFF -DMORVEK_SANITIZE=thread
run_build build-win -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVEK_GUI=OFF -DMORVEK_BENCH=OFF
echo "test.sh: all test runs passed"
