#!/usr/bin/env bash
# A long run of the large simulated building in the desktop shell, with the
# resident memory of every process sampled at a fixed interval, on a virtual
# display with a window manager, in throw-away HOME and XDG folders.
#   bash scripts/build-shell.sh && bash bench/soak-shell.sh [minutes (120)] [seconds between samples (60)]
set -euo pipefail
cd "$(dirname "$0")/.."
probe=$PWD/build/tests/startup/niral_startup_probe
if [ ! -x "$probe" ]; then
  echo "soak bench: $probe is missing; build the shell first: bash scripts/build-shell.sh" >&2
  exit 1
fi
minutes=${1:-120}
exec tests/desktop/run-under-xvfb.sh $((minutes * 60 + 120)) node --import tsx bench/soak-shell.ts "$probe" "$minutes" "${2:-60}"
