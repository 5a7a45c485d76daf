#!/usr/bin/env bash
# Sets the machine up, builds the page (and the shell, once it exists) and
# starts NIRAL. Without a display, or before the shell is built, the page is
# served on 127.0.0.1 and its address printed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
shell_bin=build/shell/niral
if [ -f CMakeLists.txt ]; then
  bash scripts/build-shell.sh
fi

if [ -x "$shell_bin" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$shell_bin"
fi

if [ -x "$shell_bin" ]; then
  echo "run: no display found (DISPLAY and WAYLAND_DISPLAY are empty); serving the page instead."
fi
port=${NIRAL_PORT:-5173}
echo "run: NIRAL page at http://127.0.0.1:$port/ (Ctrl+C to stop)"
exec npx vite preview --host 127.0.0.1 --port "$port" --strictPort
