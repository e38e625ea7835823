#!/usr/bin/env bash
# The zip as a teacher copies it onto a PC: unpacked elsewhere, its one folder holds a
# problab.exe that runs with nothing but the DLLs beside it (the caller leaves WINEPATH empty)
# and finds its videos there by their names as unpacked, as main_window.sh checks. Run under
# lib/wine-e2e.sh, as every e2e test of the Windows build.
set -euo pipefail
ZIP=${1:?usage: $0 ZIP SHOT_DIR}
SHOTS=${2:?}
here=$(cd "$(dirname "$0")" && pwd)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$ZIP" -d "$unpacked"
programs=("$unpacked"/*/problab.exe)
if [ ${#programs[@]} -ne 1 ] || [ ! -f "${programs[0]}" ]; then
    echo "FAIL: the zip does not hold one folder with problab.exe in it: $(find "$unpacked" -maxdepth 2 | head -n 20)" >&2
    exit 1
fi
PROBLAB_EXE=${programs[0]} bash "$here/main_window.sh" "$here/lib/wine-problab.sh" "$(dirname "${programs[0]}")" "$SHOTS"
