#!/usr/bin/env bash
# Runs a test executable of the Windows build under Wine (CTest's emulator for that build) and
# prints its results. Qt Test on Windows sends the results meant for a console to the debugger
# when it sees no console window, which is always the case under Wine; a results file is kept.
set -uo pipefail
exe=${1:?usage: run-test.sh TEST_EXE [ARGS...]}
shift
log=$(mktemp --suffix=.txt)
trap 'rm -f "$log"' EXIT
wine "$exe" "$@" -o "Z:${log//\//\\},txt"
code=$?
cat "$log"
exit "$code"
