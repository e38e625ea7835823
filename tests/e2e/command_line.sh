#!/usr/bin/env bash
# --version and --help print to standard output and end with exit code 0, with no display at
# all: a start that reached the window system would fail here.
set -euo pipefail
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VERSION}
VERSION=${2:?}
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$PROBLAB" "$@" >"$out" 2>"$err"; }

nodisplay --version || fail "--version: exit code $?; $(cat "$err")"
[ "$(cat "$out")" = "problab $VERSION" ] || fail "--version printed: $(cat "$out")"
[ ! -s "$err" ] || fail "--version wrote to standard error: $(cat "$err")"

# Other arguments before it are ignored, as they always are.
nodisplay -style fusion --help || fail "--help: exit code $?; $(cat "$err")"
[ ! -s "$err" ] || fail "--help wrote to standard error: $(cat "$err")"
for text in "Использование: problab" "Usage: problab" "Руб.wmv" "../share/problab" "--version"; do
    grep -qF -- "$text" "$out" || fail "--help does not say \"$text\": $(cat "$out")"
done
