#!/usr/bin/env bash
# Prints how quickly the desktop window paints typed characters and an opened
# dialog with the 36-agent building shown, beside the same page without 3D,
# on a virtual display with a window manager and software GL.
#   bash scripts/build-shell.sh && bash bench/input-shell.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
probe=$PWD/build/tests/startup/niral_startup_probe
if [ ! -x "$probe" ]; then
  echo "input bench: $probe is missing; build the shell first: bash scripts/build-shell.sh" >&2
  exit 1
fi
exec tests/desktop/run-under-xvfb.sh 1800 node --import tsx bench/input-shell.ts "$probe" "${1:-3}"
