#!/usr/bin/env bash
# Starts a virtual X server on a display number nobody else holds, and
# writes that number to descriptor 3 once the server is ready.
#   xvfb-on-free-display.sh <width>x<height>x<depth> 3><file>
#
# Desktop tests run each in a network of its own. A display server's own
# choice of a free number cannot see the servers of other networks, and two
# servers of one number share its socket file, through which some clients
# connect, so a test could reach another's display, or the desktop's own.
# The number is taken here with an X lock file made exclusively, as X
# servers make theirs, holding this process's id, which stays the server's
# since it replaces this script; a lock whose process is gone is taken over.
set -euo pipefail
screen=$1
for number in $(seq 20 199); do
  lock=/tmp/.X$number-lock
  holder=$(tr -dc 0-9 2>/dev/null <"$lock" || true)
  if [ -n "$holder" ] && ! kill -0 "$holder" 2>/dev/null; then rm -f "$lock"; fi
  if (set -C; printf '%10d\n' "$$" >"$lock") 2>/dev/null; then
    exec Xvfb ":$number" -nolock -displayfd 3 -screen 0 "$screen" -nolisten tcp
  fi
done
echo "xvfb-on-free-display: no free display number between 20 and 199" >&2
exit 1
