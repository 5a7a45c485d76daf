#!/usr/bin/env bash
# Runs a desktop test on a virtual X display of its own with a small window
# manager, a private D-Bus session that knows only the services the tests
# start, and throw-away HOME and XDG folders, and stops it if it runs longer
# than the watchdog allows.
#   run-under-xvfb.sh <seconds> <test program> [arguments…]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
limit=$1
shift

scratch=$(mktemp -d "${TMPDIR:-/tmp}/niral-desktop.XXXXXX")
xvfb=
display=
stop() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    # The server's lock names its process, now gone: leave no litter.
    lock=/tmp/.X$display-lock
    [ -n "$display" ] && [ "$(tr -dc 0-9 2>/dev/null <"$lock")" = "$xvfb" ] && rm -f "$lock"
  fi
  rm -rf "$scratch"
}
trap stop EXIT

"$here/xvfb-on-free-display.sh" 1600x1000x24 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
for _ in $(seq 300); do
  grep -q . "$scratch/display" 2>/dev/null && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
display=$(head -n 1 "$scratch/display" 2>/dev/null || true)
if [ -z "$display" ]; then
  echo "run-under-xvfb: the virtual display did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY WAYLAND_DISPLAY

export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
  XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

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

status=0
timeout --kill-after=10 "$limit" \
  dbus-run-session --config-file="$here/session-bus.conf" -- bash "$inner" "$@" || status=$?
exit "$status"
