#!/bin/sh
# Soak run of the poll engine against plcsim stopped and started again, over
# TCP and over UDP. Not part of ./test.sh: it takes several minutes.
#
#   bench/soak.sh [build-dir] [rounds]     (defaults: build, 100)
#
# Prints, per transport, how long each stop took to notice and each restart to
# recover, with open descriptors and resident memory as the rounds go; exits
# non-zero when a round does not recover within its bound.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
rounds=${2:-100}
for transport in tcp udp; do
  "$build/bin/poll_soak" "$build/bin/plcsim" "$transport" "$rounds"
done
