#!/usr/bin/env bash
# in_xvfb.sh COMMAND...: runs COMMAND in an X server of its own (Xvfb, 1024x768, 24 bits) with
# openbox as the window manager, as on a desktop, and returns its exit code.
set -euo pipefail
inner=$(cat <<'INNER'
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm" 2>/dev/null || { echo "in_xvfb.sh: openbox exited" >&2; exit 1; }
    sleep 0.1
done
code=0
"$@" || code=$?
kill "$wm"
exit "$code"
INNER
)
# An X server of its own, as the e2e tests start theirs: xvfb-run -a can pick the display that
# another run picks at the same moment.
exec bash "$(dirname "$0")/../tests/e2e/lib/xserver.sh" bash -c "$inner" in_xvfb "$@"
