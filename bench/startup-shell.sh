#!/usr/bin/env bash
# Prints the desktop shell's start-up figures (time to the page's first
# rendered frame, resident memory of the shell and its web processes) on a
# virtual display with a window manager, in throw-away HOME and XDG folders.
#   bash scripts/build-shell.sh && bash bench/startup-shell.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
probe=$PWD/build/tests/startup/niral_startup_probe
if [ ! -x "$probe" ]; then
  echo "startup bench: $probe is missing; build the shell first: bash scripts/build-shell.sh" >&2
  exit 1
fi
exec tests/desktop/run-under-xvfb.sh 600 node --import tsx bench/startup-shell.ts "$probe" "${1:-5}"
