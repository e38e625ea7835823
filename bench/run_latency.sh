#!/usr/bin/env bash
# The run as a user waits for it, on the real program: starts an X server of its own (Xvfb,
# with openbox as the window manager), and has run_latency click "Начать опыт" and time the
# results and the first video frame, and read the program's memory.
#
#   cmake --build build --target run_latency_report
# or by hand:
#   bash bench/run_latency.sh build/bench/run_latency build/app/problab app [SAMPLES [long]]
#
# SAMPLES (default 10) is the number of clicks in each case (half of it, at least 3, for the
# longest run); a full run takes about two minutes and a half, "long" times only the longest
# run. It is a measurement, not a test: the figures vary with the machine's load.
set -euo pipefail
tool=${1:?usage: $0 RUN_LATENCY PROBLAB VIDEO_DIR [SAMPLES]}
problab=${2:?}
videos=${3:?}
samples=${4:-10}
only=${5:-}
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
# An X server of its own, as the e2e tests start theirs: xvfb-run -a can pick the display that
# another run picks at the same moment.
exec bash "$(dirname "$0")/../tests/e2e/xserver.sh" bash -c "$inner" run_latency "$tool" "$problab" "$videos" "$samples" $only
