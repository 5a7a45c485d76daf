#!/usr/bin/env bash
# Runs a desktop test on a virtual X display with a small window manager,
# a private D-Bus session that knows only the services the tests start, and
# throw-away HOME and XDG folders, and stops it if it runs longer than the
# watchdog allows.
#   run-under-xvfb.sh <seconds> <test program> [arguments…]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
limit=$1
shift

scratch=$(mktemp -d "${TMPDIR:-/tmp}/niral-desktop.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
  XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY

inner=$scratch/inner.sh
cat >"$inner" <<'INNER'
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
  xdotool get_desktop >/dev/null 2>&1 && break
  sleep 0.1
done
"$@"
status=$?
kill "$wm" 2>/dev/null
exit $status
INNER

exec timeout --kill-after=10 "$limit" \
  xvfb-run -a -s '-screen 0 1600x1000x24' \
  dbus-run-session --config-file="$here/session-bus.conf" -- bash "$inner" "$@"
