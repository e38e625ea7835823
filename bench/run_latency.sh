#!/usr/bin/env bash
# The run as a user waits for it, on the real program: in an X server of its own (in_xvfb.sh),
# run_latency clicks "Начать опыт", times the results and the first video frame, and reads the
# program's memory.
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
exec bash "$(dirname "$0")/in_xvfb.sh" "$tool" "$problab" "$videos" "$samples" ${only:+"$only"}
