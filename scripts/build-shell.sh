#!/usr/bin/env bash
# Configures and builds the desktop shell with CMake into build/.
# CI builds with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIRAL_WERROR=$werror >/dev/null
cmake --build build -j "$(nproc)"
