#!/usr/bin/env bash
# xserver.sh COMMAND...: runs COMMAND in an X server of its own (Xvfb, 1024x768, 24 bits, or the
# size PROBLAB_SCREEN gives) and returns its exit code. Xvfb itself picks a free display and says
# which once it accepts clients, so any number of these can start at the same moment; xvfb-run -a
# guesses a free number from lock files and two guesses made at once can collide.
# COMMAND finds the server's process id in PROBLAB_XSERVER_PID and its log in
# PROBLAB_XSERVER_LOG, so that it can tell at once when the server has gone.
set -euo pipefail
dir=$(mktemp -d)
xvfb=
# shellcheck disable=SC2317 # run by the EXIT trap, which shellcheck does not follow
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
# Only clients with the cookie may connect. The server takes every cookie in its file, whatever
# display that names; the client's copy is written once the number is known.
cookie=$(mcookie)
touch "$dir/server" "$dir/client"
xauth -q -f "$dir/server" add :0 . "$cookie"
mkfifo "$dir/display"
# -noreset: by default an X server resets when its last client leaves, and a reset drops every
# connection still being set up. A test's first short-lived client (an xprop asking whether the
# window manager is up) leaving while the window manager connects would take the window manager
# down with "Failed to open the display".
Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$dir/server" -screen 0 "${PROBLAB_SCREEN:-1024x768x24}" \
    3>"$dir/display" >"$dir/log" 2>&1 &
xvfb=$!
read -r -t 60 number <"$dir/display" || { echo "Xvfb did not start: $(cat "$dir/log")" >&2; exit 1; }
export XAUTHORITY="$dir/client" DISPLAY=":$number" PROBLAB_XSERVER_PID=$xvfb PROBLAB_XSERVER_LOG="$dir/log"
# A desktop session's folder for its sockets, of the user's alone, as a login gives one (Qt
# says on standard error when there is none).
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 "$dir/runtime"
    export XDG_RUNTIME_DIR="$dir/runtime"
fi
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
code=0
"$@" || code=$?
exit "$code"
