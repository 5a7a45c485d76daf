#!/usr/bin/env bash
# Sets the machine up, builds the page and the shell and starts NIRAL.
# Each step prints one line; what the tools print goes to build/run.log.
# Without a display the page is served on 127.0.0.1 and its address printed.
set -euo pipefail
cd "$(dirname "$0")/.."

mkdir -p build
log=build/run.log
: >"$log"
shell_bin=build/shell/niral
backend_port=4317

# step "what it does" command…: one line with the step's duration, or the log's
# last lines and an exit when it fails.
step() {
  local what=$1 started=$SECONDS
  shift
  printf 'run: %s… ' "$what"
  if "$@" >>"$log" 2>&1; then
    echo "done in $((SECONDS - started)) s"
  else
    echo "failed after $((SECONDS - started)) s; the end of $log:"
    tail -n 25 "$log" | sed 's/^/  | /'
    exit 1
  fi
}

listening_on() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# The program the user runs has no test switch: never build it in.
export NIRAL_AUTOMATION=OFF
echo "run: details of every step go to $log"
step "installing what is missing and building the page" bash scripts/setup.sh
if [ -f CMakeLists.txt ]; then
  step "building the desktop shell" bash scripts/build-shell.sh
fi

if [ -x "$shell_bin" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  already_listening=false
  listening_on "$backend_port" && already_listening=true
  shell_log=build/niral.log
  "$shell_bin" 2>"$shell_log" &
  pid=$!
  # Ctrl+C or a TERM ends the program as closing its window does.
  trap 'kill -TERM "$pid" 2>/dev/null' INT TERM
  # The window opens and the backend is found or started within a few seconds.
  for _ in $(seq 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 2
  if ! kill -0 "$pid" 2>/dev/null; then
    status=0
    wait "$pid" || status=$?
    if [ "$status" -eq 0 ]; then
      echo "run: NIRAL was already running; its window was brought forward."
    else
      echo "run: NIRAL ended at once with exit code $status; what it said:"
      sed 's/^/  | /' "$shell_log"
    fi
    exit "$status"
  fi
  said() { grep -m1 "$1" "$shell_log" | sed 's/^niral: //'; }
  simulator="so the page shows its simulator"
  if [ "$already_listening" = true ]; then
    why="it links to the backend already listening on 127.0.0.1:$backend_port"
  elif grep -q "no se pudo arrancar el backend" "$shell_log"; then
    why="its backend failed to start ($(said 'no se pudo arrancar')), $simulator"
  elif grep -q "no uso el backend" "$shell_log"; then
    why="the development backend is not trusted ($(said 'no uso el backend')), $simulator"
  elif grep -q "no encuentro el backend" "$shell_log"; then
    why="CALVORNA_SERVER_DIR names no backend ($(said 'no encuentro el backend')), $simulator"
  elif grep -q "no está el backend empaquetado" "$shell_log"; then
    if [ -n "${CALVORNA_SERVER_DIR:-}" ]; then
      why="it started the development backend in $CALVORNA_SERVER_DIR"
    else
      why="no backend is installed beside it and CALVORNA_SERVER_DIR is not set, $simulator"
    fi
  else
    why="it started the backend packaged beside it"
  fi
  echo "run: NIRAL is running (process $pid): $why. Its messages go to $shell_log; close the window or press Ctrl+C to stop it."
  # A signal ends the first wait early; wait again for the program's own end.
  status=0
  while kill -0 "$pid" 2>/dev/null; do
    status=0
    wait "$pid" || status=$?
  done
  exit "$status"
fi

if [ -x "$shell_bin" ]; then
  echo "run: no display found (DISPLAY and WAYLAND_DISPLAY are empty); serving the page instead."
fi
port=${NIRAL_PORT:-5173}
echo "run: NIRAL page at http://127.0.0.1:$port/; it shows its simulator unless a backend listens on 127.0.0.1:4000 (Ctrl+C to stop)"
exec npx vite preview --host 127.0.0.1 --port "$port" --strictPort
