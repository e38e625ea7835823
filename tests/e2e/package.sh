#!/usr/bin/env bash
# The Debian package, made as the README makes it (scripts/package.sh), its desktop entry and
# AppStream file valid; then installed with apt-get into a throwaway overlay of the clean root
# of this release (scripts/debian-root.sh: the release as debootstrap leaves it, no Qt, no
# build tools) and started there as the desktop menu starts it, ten runs in a row playing the
# video. Without dpkg-dev, the package is not made, and the failure names dpkg-dev.
#   package.sh BUILD_DIR SHOT_DIR
# Each release has a package of its own: it depends on the release's own FFmpeg libraries,
# whose names carry their versions (libavformat59 in Debian 12, libavformat61 in 13).
BUILD=${1:?usage: $0 BUILD_DIR SHOT_DIR}
SHOTS=${2:?}
# Installing takes root. The overlays are mounted in a mount namespace of the test's own: they
# go with the test, and the clean root, this system (or the cached root of another release that
# the tests run in) stay as they were for the tests beside and after it.
if [ -z "${PROBLAB_PACKAGE_NAMESPACE:-}" ]; then
    as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo -n true 2>/dev/null || { echo "FAIL: installing the package into a copy of a system needs root or sudo" >&2; exit 1; }
        as_root=(sudo -n --preserve-env)
    fi
    exec "${as_root[@]}" env PROBLAB_PACKAGE_NAMESPACE=1 unshare --mount --propagation private -- bash "$0" "$@"
fi
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/debian-root.sh
. "$SOURCE/scripts/debian-root.sh"

# overlay LOWER: mounts a throwaway overlay of the root LOWER at $OVERLAY. It shows /tmp
# (for the X server's socket, its cookie and this test's files), /dev, /sys, the build (the
# library the e2e tests preload into the program) and the source (the sanitizers'
# suppressions, which a sanitizer's build reads at the program's end; where the clone is a
# mount of its own, as in a Debian root, an overlay of / does not show it). The overlays lie
# outside /tmp, so that no overlay shows itself or another in its /tmp, and are unmounted
# before $WORK, their upper layers, is removed.
OVERLAYS=()
unmount_overlays() {
    local o
    for o in "${OVERLAYS[@]}"; do
        umount -R -l "$o" 2>/dev/null || true
        mountpoint -q "$o" || rmdir "$o"
    done
}
trap 'unmount_overlays; cleanup' EXIT
overlay() {
    local lower=$1 at layer
    at=$(mktemp -d /var/tmp/problab-system.XXXXXX)
    OVERLAYS+=("$at")
    layer="$WORK/layer-${#OVERLAYS[@]}"
    mkdir -p "$layer/upper" "$layer/work"
    mount -t overlay overlay -o "lowerdir=$lower,upperdir=$layer/upper,workdir=$layer/work" "$at" ||
        fail "could not mount an overlay of $lower"
    mount -t proc proc "$at/proc"
    local d shown=(/sys /dev /tmp "$SOURCE")
    # A build inside the source is shown with it; a second mount there would hide the first.
    [[ "$BUILD/" == "$SOURCE/"* ]] || shown+=("$BUILD")
    for d in "${shown[@]}"; do
        mkdir -p "$at$d"
        if ! mount --rbind "$d" "$at$d" || ! mount --make-rslave "$at$d"; then
            fail "could not show $d in the overlay of $lower"
        fi
    done
    cp -L /etc/resolv.conf "$at/etc/resolv.conf" 2>/dev/null || true
    OVERLAY=$at
}

# in_root ROOT COMMAND...: runs COMMAND in ROOT, with a plain environment.
in_root() {
    local root=$1
    shift
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

# install_fresh DEB: apt-get installs DEB into an overlay of the clean root of this release at
# $SYSTEM, as a lab PC's administrator installs it, pulling in what it depends on, and every
# program and library of the package then finds every library it is linked with. Sets PROBLAB
# to the installed program, started inside the overlay in the folder it is started from.
SYSTEM=
install_fresh() {
    local release clean
    release=$(. /etc/os-release && echo "${VERSION_ID:-}")
    clean=$(debian_clean_root "$release" 2>"$WORK/clean-root.log") ||
        fail "no clean root of Debian ${release:-(unknown)}: $(cat "$WORK/clean-root.log")"
    # Held shared while the overlay is in use, so that a root made anew waits for this test.
    exec 7>>"$clean.lock"
    flock -s 7
    [ -f "$clean/.problab-root-complete" ] || fail "the clean root $clean is being made anew"
    overlay "$clean"
    SYSTEM=$OVERLAY
    cp "$1" "$WORK/install.deb"
    # The clean root's package lists are those of the day it was made: the archive's are read
    # first, as on a machine that is kept up to date.
    in_root "$SYSTEM" apt-get -q update >"$SHOTS/apt.log" 2>&1 ||
        fail "apt-get update in the clean root failed: $(tail -n 20 "$SHOTS/apt.log")"
    in_root "$SYSTEM" apt-get install -y -q -o DPkg::Lock::Timeout=300 "$WORK/install.deb" >>"$SHOTS/apt.log" 2>&1 ||
        fail "apt-get install of $(basename "$1") into the clean root failed: $(tail -n 20 "$SHOTS/apt.log")"
    # shellcheck disable=SC2016 # ${Status} is dpkg-query's field, not the shell's
    in_root "$SYSTEM" dpkg-query -W -f='${Status}' problab | grep -q 'install ok installed' ||
        fail "apt-get did not install problab: $(tail -n 20 "$SHOTS/apt.log")"
    grep -E 'newly installed' "$SHOTS/apt.log" | sed 's/^/the clean root: /'
    local f missing
    for f in $(in_root "$SYSTEM" dpkg -L problab); do
        { [ -f "$SYSTEM$f" ] && file -b "$SYSTEM$f" | grep -q '^ELF'; } || continue
        missing=$(in_root "$SYSTEM" ldd "$f" | grep 'not found' || true)
        [ -z "$missing" ] || fail "installed on a clean Debian $release, $f lacks libraries: $missing"
    done
    # The installed program, started inside the overlay in the folder it is started from.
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

# The README's command, in this build's folder (as the README's, it is the one run.sh and
# test.sh build in).
PROBLAB_BUILD_DIR=$BUILD bash "$SOURCE/scripts/package.sh" >"$WORK/package.log" 2>&1 || {
    cat "$WORK/package.log" >&2
    fail "scripts/package.sh failed"
}
debs=("$BUILD"/problab_*_*.deb)
{ [ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ]; } || fail "scripts/package.sh left ${#debs[@]} packages: ${debs[*]}"
deb=${debs[0]}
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
PROBLAB="$root/usr/bin/problab" without_display "the packaged program"

# Where dpkg-shlibdeps is missing, no package is made, and the failure names the Debian package
# that brings it, never a package that depends only on what is listed by hand: in an overlay of
# this system without dpkg-dev.
overlay /
nodev=$OVERLAY
in_root "$nodev" dpkg --purge --force-depends dpkg-dev >"$WORK/purge.log" 2>&1 ||
    fail "could not remove dpkg-dev from the overlay: $(cat "$WORK/purge.log")"
! in_root "$nodev" sh -c 'command -v dpkg-shlibdeps' >/dev/null || fail "dpkg-shlibdeps is still there without dpkg-dev"
code=0
in_root "$nodev" cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/no-dpkg-dev" >"$WORK/no-dpkg-dev.log" 2>&1 || code=$?
[ "$code" != 0 ] || fail "without dpkg-dev cpack made a package: $(tail -n 20 "$WORK/no-dpkg-dev.log")"
! ls "$WORK"/no-dpkg-dev/problab_*.deb >/dev/null 2>&1 || fail "without dpkg-dev cpack failed but left a package"
# CMake breaks the message into lines.
tr -s ' \n' '  ' <"$WORK/no-dpkg-dev.log" | grep -q "install dpkg-dev" ||
    fail "without dpkg-dev the failure does not name it: $(tail -n 20 "$WORK/no-dpkg-dev.log")"
echo "without dpkg-dev: no package, and the failure names dpkg-dev"

# Installed as a lab PC's administrator installs it, then started as the menu would: the
# entry's command, in the entry's folder.
exec_cmd=$(sed -n 's/^Exec=//p' "$desktop")
folder=$(sed -n 's/^Path=//p' "$desktop")
[ "$folder" = /usr/share/problab ] || fail "Path=$folder"
[ "$exec_cmd" = problab ] || fail "Exec=$exec_cmd"
install_fresh "$deb"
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
