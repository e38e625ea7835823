#!/usr/bin/env bash
# What a screen reader finds in the main window, read through AT-SPI as Orca reads it: the
# trial fields named by their labels, the result box and the chart named, the chart's bars in
# words before and after a run started through the reader, the two button groups named stops.
PROBLAB=${1:?usage: $0 PROBLAB_BINARY VIDEO_DIR SHOT_DIR}
VIDEOS=${2:?}
SHOTS=${3:?}
# The accessibility bus lives on a session bus of the test's own.
[ -n "${PROBLAB_SESSION_BUS:-}" ] || exec env PROBLAB_SESSION_BUS=1 dbus-run-session -- bash "$0" "$@"
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"
# Qt exports its windows only when a screen reader has asked for them, or when told to.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
atspi() { /usr/bin/python3 "$(dirname "$0")/lib/atspi.py" "$@"; }

start_wm
start_with_videos
atspi dump >"$SHOTS/tree-before.txt" || fail "could not read the accessibility tree"

# has FILE ROLE NAME DESCRIPTION FOCUSABLE LABELLED_BY: a line with exactly these first fields.
has() {
    local file=$1
    shift
    local line
    line=$(printf '%s\t' "$@")
    grep -qF -- "$line" "$file" || fail "no object '$*' in the tree: $(cat "$file")"
}
first="Количество попыток в первом опыте"
second="Количество попыток во-втором опыте"
title="Уровни вероятности в разных опытах"
tree="$SHOTS/tree-before.txt"
has "$tree" text "$first" "" focusable "$first"
has "$tree" text "$second" "" focusable "$second"
has "$tree" text "Результаты опыта" "" focusable ""
has "$tree" "$BUTTON_ROLE" "Начать опыт" "" focusable ""
has "$tree" chart "$title" "Столбик 1, «Опыт № 1»: 0 из 100. Столбик 2, «Опыт № 2»: 0 из 100." - ""
has "$tree" filler "Группа кнопок слева от видео, пустая" "" focusable ""
has "$tree" filler "Группа кнопок справа от видео, пустая" "" focusable ""
# Nothing that takes the focus is left without a name.
unnamed=$(awk -F'\t' '$4 == "focusable" && $2 == ""' "$tree")
[ -z "$unnamed" ] || fail "focusable objects without a name: $unnamed"

# A run started from the reader; the chart's description then gives the memo's percentages.
# One reading of the tree takes many requests, and the run may still be under way when it
# starts, so the tree is read until the two agree.
atspi press "Начать опыт" || fail "could not press Начать опыт"
agree() {
    atspi dump >"$WORK/tree.txt" 2>/dev/null || return 1
    local memo chart
    memo=$(grep -F "Результаты опыта" "$WORK/tree.txt" | cut -f6)
    chart=$(grep "^chart" "$WORK/tree.txt" | cut -f2,3)
    SEEN="result box: $memo; chart: $chart"
    [[ "$memo" =~ первом\ оп\.\ =\ ([0-9]+)%.*во-втором\ оп\.\ =\ ([0-9]+)% ]] || return 1
    local p1=${BASH_REMATCH[1]} p2=${BASH_REMATCH[2]}
    [ "$chart" = "$title"$'\t'"Столбик 1, «$p1%»: $p1 из 100. Столбик 2, «$p2%»: $p2 из 100." ]
}
poll 20 agree || fail "the chart's description does not give the results: $SEEN"
cp "$WORK/tree.txt" "$SHOTS/tree-after.txt"

close_main "the main window"
