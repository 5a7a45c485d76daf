#!/usr/bin/env bash
# Prints what the desktop window costs the machine while its building rests
# (four floors, eight agents, no event), beside the same window drawing every
# frame whole as it did before, on a virtual display with a window manager and
# software GL. Port 4317 must be free: the benchmark plays the backend there.
#   bash scripts/build-shell.sh && bash bench/rest-shell.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
probe=$PWD/build/tests/startup/niral_startup_probe
if [ ! -x "$probe" ]; then
  echo "rest bench: $probe is missing; build the shell first: bash scripts/build-shell.sh" >&2
  exit 1
fi
exec tests/desktop/run-under-xvfb.sh 1800 node --import tsx bench/rest-shell.ts "$probe" "${1:-3}"
