#!/usr/bin/env bash
# Many runs of the real program as a student clicks them (see run_soak.cpp), in an X server of
# its own.
#
#   bash bench/run_soak.sh build/bench/run_soak build/app/problab app [RUNS] [GAP_MS]
#
# Under load: bash bench/busy.sh bash bench/run_soak.sh ...
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 RUN_SOAK PROBLAB VIDEO_DIR [RUNS] [GAP_MS]" >&2; exit 2; }
exec bash "$(dirname "$0")/in_xvfb.sh" "$@"
