#!/usr/bin/env bash
# Configures and builds the desktop shell with CMake into build/.
# CI builds with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
# NIRAL_AUTOMATION=ON (the test command's) compiles in the switch that lets
# a WebDriver client drive the window; the program a user runs has none.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIRAL_WERROR=$werror \
  -DNIRAL_AUTOMATION="${NIRAL_AUTOMATION:-OFF}" >/dev/null
cmake --build build -j "$(nproc)"
