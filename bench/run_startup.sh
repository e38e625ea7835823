#!/usr/bin/env bash
# The program's start beside a bare Qt window's (see run_startup.cpp), in an X server of its own
# with openbox, as on a desktop.
#
#   bash bench/run_startup.sh build/bench/run_startup build/bench/one_label build/app/problab app [ROUNDS]
#
# It is a measurement, not a test: the figures vary with the machine's load.
set -euo pipefail
[ $# -ge 4 ] || { echo "usage: $0 RUN_STARTUP ONE_LABEL PROBLAB VIDEO_DIR [ROUNDS]" >&2; exit 2; }
tool=$1
shift
exec bash "$(dirname "$0")/in_xvfb.sh" "$tool" "$@"
