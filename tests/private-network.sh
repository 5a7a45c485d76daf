#!/usr/bin/env bash
# Runs a command with a network of its own: a private loopback, so that tests
# whose programs listen on the backend's fixed port (127.0.0.1:4317) or the
# browser's (4000) can run side by side without seeing each other.
#   private-network.sh <command> [arguments…]
set -euo pipefail
exec unshare --net bash -c 'ip link set lo up && exec "$@"' private-network "$@"
