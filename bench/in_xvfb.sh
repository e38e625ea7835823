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
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$inner" in_xvfb "$@"
