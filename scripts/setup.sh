#!/usr/bin/env bash
# Installs every Debian package the build, the panel and the tests need.
# Safe to run again: it only calls apt-get when a package is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-speech-dev qt6-speech-flite-plugin qt6-declarative-dev
  libqt6opengl6-dev
  libasio-dev
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  fonts-noto-cjk
  xvfb xauth
  g++-mingw-w64-x86-64-posix wine wine64
  lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
