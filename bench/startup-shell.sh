#!/usr/bin/env bash
# Prints the desktop shell's start-up figures (time to the page's first
# rendered frame, resident memory of the shell and its web processes) beside
# those of a bare WebKitGTK window of the same size, on a virtual display with
# a window manager, in throw-away HOME and XDG folders.
#   bash scripts/build-shell.sh && bash bench/startup-shell.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
probe=$PWD/build/tests/startup/niral_startup_probe
bare=$PWD/build/bench/bare-window/niral_bare_window
if [ ! -x "$probe" ]; then
  echo "startup bench: $probe is missing; build the shell first: bash scripts/build-shell.sh" >&2
  exit 1
fi
# The baseline window is built only for the benchmark.
cmake --build build --target niral_bare_window >/dev/null
exec tests/desktop/run-under-xvfb.sh 900 node --import tsx bench/startup-shell.ts "$probe" "$bare" "${1:-5}"
