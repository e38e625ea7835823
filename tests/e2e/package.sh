#!/usr/bin/env bash
# The Debian package: built with CPack, unpacked into a scratch root, its desktop entry and
# AppStream file valid, and the installed program started as the desktop menu starts it.
BUILD=${1:?usage: $0 BUILD_DIR SHOT_DIR}
SHOTS=${2:?}
. "$(dirname "$0")/lib.sh"

cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 || {
    cat "$WORK/cpack.log" >&2
    fail "cpack failed"
}
deb=$(ls "$WORK"/pkg/problab_*_*.deb)
[[ "$(basename "$deb")" =~ ^problab_[0-9.]+_[a-z0-9]+\.deb$ ]] || fail "package name $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6multimedia6 qt6-qpa-plugins gstreamer1.0-plugins-ugly \
    gstreamer1.0-libav fonts-wine; do
    grep -q "$needed" <<<"$depends" || fail "the package does not depend on $needed: $depends"
done
# The chart is our own widget: nothing may pull Qt Charts back in.
! grep -q "charts" <<<"$depends" || fail "the package depends on Qt Charts: $depends"
# Under Wayland the program runs natively with Qt's Wayland plugin.
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qw "qt6-wayland" <<<"$recommends" || fail "the package does not recommend qt6-wayland: '$recommends'"

root="$WORK/root"
dpkg -x "$deb" "$root"
for f in usr/bin/problab usr/share/problab/Руб.wmv usr/share/problab/Куб.wmv usr/share/problab/problab.svg \
    usr/share/icons/hicolor/scalable/apps/problab.svg usr/share/icons/hicolor/48x48/apps/problab.png \
    usr/share/icons/hicolor/256x256/apps/problab.png usr/share/applications/problab.desktop \
    usr/share/metainfo/org.problab.Problab.metainfo.xml usr/share/doc/problab/copyright \
    usr/share/doc/problab/changelog.gz usr/share/man/man1/problab.1.gz usr/share/man/ru/man1/problab.1.gz; do
    [ -e "$root/$f" ] || fail "the package lacks /$f"
done
# Debian's own check of the package: no error and no warning, but for the maintainer's missing
# mail address (the project has none yet).
# lintian ends with 2 for that error, so its output decides.
lintian --no-tag-display-limit "$deb" >"$WORK/lintian.log" 2>&1 || true
grep -q '^E: problab: malformed-contact Maintainer' "$WORK/lintian.log" || fail "lintian did not check: $(cat "$WORK/lintian.log")"
complaints=$(grep -E '^[EW]: ' "$WORK/lintian.log" | grep -v '^E: problab: malformed-contact Maintainer' || true)
[ -z "$complaints" ] || fail "lintian: $complaints"
desktop="$root/usr/share/applications/problab.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
# The project has no homepage yet, and none is made up: AppStream 1.0 warns of that
# (url-homepage-missing), older ones do not look. Only that warning is lowered, where the
# validator knows how; any other warning fails, in the file and in the tree lintian checks.
appstream=(--no-net)
lower=--override=url-homepage-missing=info
probe=$(appstreamcli validate --no-net "$lower" /dev/null 2>&1 || true)
grep -q "not recognized" <<<"$probe" || appstream+=("$lower")
appstreamcli validate "${appstream[@]}" "$root/usr/share/metainfo/org.problab.Problab.metainfo.xml" ||
    fail "appstreamcli validate"
appstreamcli validate-tree "${appstream[@]}" "$root" || fail "appstreamcli validate-tree"
grep -q '^Categories=Education;Science;Math;$' "$desktop" || fail "categories"
grep -q '^Name\[ru\]=' "$desktop" && grep -q '^Comment\[ru\]=' "$desktop" || fail "no Russian name or comment"

# Started where there is no graphical session at all (a text console, a remote shell): it says
# so in both languages and ends with 1, as the manual page says, instead of Qt's abort.
code=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/problab" >"$WORK/nodisplay.out" 2>"$WORK/nodisplay.err" || code=$?
[ "$code" = 1 ] || fail "without a display the program ended with $code: $(cat "$WORK/nodisplay.err")"
for text in "программе нужен графический сеанс" "the program needs a graphical session"; do
    grep -qF "$text" "$WORK/nodisplay.err" || fail "without a display it did not say \"$text\": $(cat "$WORK/nodisplay.err")"
done

# Start it as the menu would: the entry's command, in the entry's folder (inside the scratch root).
exec_cmd=$(sed -n 's/^Exec=//p' "$desktop")
folder=$(sed -n 's/^Path=//p' "$desktop")
[ "$folder" = /usr/share/problab ] || fail "Path=$folder"
[ "$exec_cmd" = problab ] || fail "Exec=$exec_cmd"
PROBLAB="$root/usr/bin/$exec_cmd"
start_wm
start_program "$root$folder"
W=$(wait_window "Опыты по теории вероятности")
shot_settled "$W" installed
close_main "the installed program"

# From any other folder, as from a terminal in the home folder: the videos come from
# ../share/problab beside the program.
mkdir -p "$WORK/elsewhere"
start_program "$WORK/elsewhere"
W=$(wait_window "Опыты по теории вероятности")
shot_settled "$W" installed-from-elsewhere
close_main "the program started away from the videos"
