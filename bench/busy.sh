#!/usr/bin/env bash
# Runs a command while every processor core is kept busy by a loop of its own, as on a machine
# that builds or computes meanwhile; prints the load average before and after.
#
#   bash bench/busy.sh COMMAND [ARGS...]
set -uo pipefail
loops=()
for _ in $(seq "$(nproc)"); do
    bash -c 'while :; do :; done' &
    loops+=($!)
done
trap 'kill "${loops[@]}" 2>/dev/null' EXIT
echo "busy.sh: $(nproc) busy loops; load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$@"
code=$?
echo "busy.sh: load average $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$code"
