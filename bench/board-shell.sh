#!/usr/bin/env bash
# Prints what task events cost the desktop window with the task board open over
# a long history, beside the same events with a small dialog open instead, on
# a virtual display with a window manager and software GL. Port 4317 must be
# free: the benchmark plays the backend there.
#   bash scripts/build-shell.sh && bash bench/board-shell.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
probe=$PWD/build/tests/startup/niral_startup_probe
if [ ! -x "$probe" ]; then
  echo "board bench: $probe is missing; build the shell first: bash scripts/build-shell.sh" >&2
  exit 1
fi
exec tests/desktop/run-under-xvfb.sh 1800 node --import tsx bench/board-shell.ts "$probe" "${1:-3}"
