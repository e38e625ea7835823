#!/usr/bin/env bash
# The Debian package: built with CPack, unpacked into a scratch root, its desktop entry and
# AppStream file valid; then installed with apt-get into a throwaway copy of this system and
# started there as the desktop menu starts it, ten runs in a row playing the video.
#   package.sh BUILD_DIR SHOT_DIR
# Each release has a package of its own: it depends on the release's own FFmpeg libraries,
# whose names carry their versions (libavformat59 in Debian 12, libavformat61 in 13).
BUILD=${1:?usage: $0 BUILD_DIR SHOT_DIR}
SHOTS=${2:?}
# Installing takes root. The copy is an overlay over this system's root, mounted in a mount
# namespace of the test's own: it goes with the test, and the system (or the cached root of
# another release that the tests run in) stays as it was for the tests beside and after it.
if [ -z "${PROBLAB_PACKAGE_NAMESPACE:-}" ]; then
    as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo -n true 2>/dev/null || { echo "FAIL: installing the package into a copy of the system needs root or sudo" >&2; exit 1; }
        as_root=(sudo -n --preserve-env)
    fi
    exec "${as_root[@]}" env PROBLAB_PACKAGE_NAMESPACE=1 unshare --mount --propagation private -- bash "$0" "$@"
fi
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"
TESTS=$(cd "$(dirname "$0")/.." && pwd)

# install_copy DEB: apt-get installs DEB into an overlay of this system at $SYSTEM, as a lab PC's
# administrator installs it, pulling in what it depends on. $SYSTEM shows /tmp, /dev and /sys:
# it lies outside $WORK, which the end of the test removes, and is unmounted before that.
SYSTEM=
unmount_copy() {
    [ -n "$SYSTEM" ] || return 0
    umount -R -l "$SYSTEM" 2>/dev/null || true
    mountpoint -q "$SYSTEM" || rmdir "$SYSTEM"
}
trap 'unmount_copy; cleanup' EXIT
install_copy() {
    SYSTEM=$(mktemp -d /tmp/problab-system.XXXXXX)
    mkdir -p "$WORK/layer/upper" "$WORK/layer/work"
    mount -t overlay overlay -o "lowerdir=/,upperdir=$WORK/layer/upper,workdir=$WORK/layer/work" "$SYSTEM" ||
        fail "could not mount an overlay of the system"
    mount -t proc proc "$SYSTEM/proc"
    local d
    # /tmp for the X server's socket, its cookie and this test's files; the build for the
    # library the e2e tests preload into the program; the tests' folder for the sanitizers'
    # suppressions, which a sanitizer's build reads at the program's end (where the clone is
    # a mount of its own, as in a Debian root, the overlay of / does not show it).
    for d in /sys /dev /tmp "$BUILD" "$TESTS"; do
        mkdir -p "$SYSTEM$d"
        if ! mount --rbind "$d" "$SYSTEM$d" || ! mount --make-rslave "$SYSTEM$d"; then
            fail "could not show $d in the copy"
        fi
    done
    cp "$1" "$WORK/install.deb"
    chroot "$SYSTEM" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q -o DPkg::Lock::Timeout=300 "$WORK/install.deb" >"$SHOTS/apt.log" 2>&1 ||
        fail "apt-get install of $(basename "$1") failed: $(tail -n 20 "$SHOTS/apt.log")"
    # shellcheck disable=SC2016 # ${Status} is dpkg-query's field, not the shell's
    chroot "$SYSTEM" dpkg-query -W -f='${Status}' problab | grep -q 'install ok installed' ||
        fail "apt-get did not install problab: $(tail -n 20 "$SHOTS/apt.log")"
    # The installed program, started inside the copy in the folder it is started from.
    cat >"$WORK/installed-problab" <<SCRIPT
#!/bin/sh
here=\$(pwd)
exec chroot "$SYSTEM" /bin/sh -c 'cd "\$1" && shift && exec /usr/bin/problab "\$@"' problab "\${here#$SYSTEM}" "\$@"
SCRIPT
    chmod +x "$WORK/installed-problab"
    PROBLAB="$WORK/installed-problab"
}

# runs_in_a_row N NAME: N runs in the main window W, each with both bars drawn and the video
# playing, and no other window (an error box) on show after them.
runs_in_a_row() {
    MENU=$(menu_height "$W")
    local i
    for i in $(seq "$1"); do
        run_experiment 1000 "$2-$i"
    done
    local titles
    titles=$(visible_titles)
    [ "$titles" = "Опыты по теории вероятности" ] || fail "after $1 runs the windows on show are: $titles"
}

cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 || {
    cat "$WORK/cpack.log" >&2
    fail "cpack failed"
}
deb=$(ls "$WORK"/pkg/problab_*_*.deb)
[[ "$(basename "$deb")" =~ ^problab_[0-9.]+_[a-z0-9]+\.deb$ ]] || fail "package name $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
# Qt's widgets, and the FFmpeg libraries that the video decoder's module links, as shlibdeps
# finds them (the release's own package names).
for needed in libqt6widgets6 'libavformat[0-9]' 'libavcodec[0-9]' 'libswscale[0-9]' qt6-qpa-plugins fonts-wine; do
    grep -q "$needed" <<<"$depends" || fail "the package does not depend on $needed: $depends"
done
# The program decodes its videos itself: nothing of Qt Multimedia or GStreamer.
! grep -qE 'multimedia|gstreamer' <<<"$depends" || fail "the package depends on a media layer it does not use: $depends"
# The chart is our own widget: nothing may pull Qt Charts back in.
! grep -q "charts" <<<"$depends" || fail "the package depends on Qt Charts: $depends"
# Under Wayland the program runs natively with Qt's Wayland plugin.
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qw "qt6-wayland" <<<"$recommends" || fail "the package does not recommend qt6-wayland: '$recommends'"

root="$WORK/root"
dpkg -x "$deb" "$root"
for f in usr/bin/problab "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/problab/problab-decoder.so" usr/share/problab/Руб.wmv usr/share/problab/Куб.wmv usr/share/problab/problab.svg \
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
{ grep -q '^Name\[ru\]=' "$desktop" && grep -q '^Comment\[ru\]=' "$desktop"; } || fail "no Russian name or comment"

# Started where there is no graphical session at all (a text console, a remote shell): it says
# so in both languages and ends with 1, as the manual page says, instead of Qt's abort.
code=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/problab" >"$WORK/nodisplay.out" 2>"$WORK/nodisplay.err" || code=$?
[ "$code" = 1 ] || fail "without a display the program ended with $code: $(cat "$WORK/nodisplay.err")"
for text in "программе нужен графический сеанс" "the program needs a graphical session"; do
    grep -qF "$text" "$WORK/nodisplay.err" || fail "without a display it did not say \"$text\": $(cat "$WORK/nodisplay.err")"
done

# Installed as a lab PC's administrator installs it, then started as the menu would: the
# entry's command, in the entry's folder.
exec_cmd=$(sed -n 's/^Exec=//p' "$desktop")
folder=$(sed -n 's/^Path=//p' "$desktop")
[ "$folder" = /usr/share/problab ] || fail "Path=$folder"
[ "$exec_cmd" = problab ] || fail "Exec=$exec_cmd"
install_copy "$deb"
start_wm
start_program "$SYSTEM$folder"
W=$(wait_window "Опыты по теории вероятности")
shot_settled "$W" installed
runs_in_a_row 10 run
close_main "the installed program"

# From any other folder, as from a terminal in the home folder: the videos come from
# ../share/problab beside the program.
mkdir -p "$WORK/elsewhere"
start_program "$WORK/elsewhere"
W=$(wait_window "Опыты по теории вероятности")
shot_settled "$W" installed-from-elsewhere
close_main "the program started away from the videos"
