#!/usr/bin/env bash
# Many runs of the real program as a student clicks them (see run_soak.cpp), in an X server of
# its own (Xvfb, with openbox as the window manager).
#
#   bash bench/run_soak.sh build/bench/run_soak build/app/problab app [RUNS] [GAP_MS]
#
# Under load: bash bench/busy.sh bash bench/run_soak.sh ...
set -euo pipefail
tool=${1:?usage: $0 RUN_SOAK PROBLAB VIDEO_DIR [RUNS] [GAP_MS]}
problab=${2:?}
videos=${3:?}
inner=$(cat <<'INNER'
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm" 2>/dev/null || { echo "run_soak.sh: openbox exited" >&2; exit 1; }
    sleep 0.1
done
code=0
"$@" || code=$?
kill "$wm"
exit "$code"
INNER
)
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$inner" run_soak "$tool" "$problab" "$videos" "${@:4}"
