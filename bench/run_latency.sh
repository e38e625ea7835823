#!/usr/bin/env bash
# The run as a user waits for it, on the real program: starts an X server of its own (Xvfb,
# with openbox as the window manager), and has run_latency click "Начать опыт" and time the
# results and the first video frame, and read the program's memory.
#
#   cmake --build build --target run_latency_report
# or by hand:
#   bash bench/run_latency.sh build/bench/run_latency build/app/problab app [SAMPLES]
#
# SAMPLES (default 10) is the number of clicks in each case; a full run takes about a minute
# and a half. It is a measurement, not a test: the figures vary with the machine's load.
set -euo pipefail
tool=${1:?usage: $0 RUN_LATENCY PROBLAB VIDEO_DIR [SAMPLES]}
problab=${2:?}
videos=${3:?}
samples=${4:-10}
inner=$(cat <<'INNER'
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
code=0
"$@" || code=$?
kill "$wm"
exit "$code"
INNER
)
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$inner" run_latency "$tool" "$problab" "$videos" "$samples"
