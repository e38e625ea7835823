#!/usr/bin/env bash
# Qt's base module built with ThreadSanitizer, for the tsan preset's tests of the media player.
# ThreadSanitizer sees only the locks of code built with it: Debian's Qt locks with futexes of
# its own, so against it every queued call between the player's threads looks like a race.
# This builds Debian 13's own source of its qtbase (the version of its qt6-base-dev) with
# -DFEATURE_sanitize_thread=ON, once, into the cache; the program, built against Debian's Qt
# headers of the same version, loads it in place of Debian's own.
#   bash scripts/qt-tsan.sh           build the Qt, or find it built, and print its folder
# It runs in Debian 13: on this machine if it is Debian 13, else in the Debian 13 root of
# scripts/debian-root.sh. Sourced, it gives qt_tsan_prefix and build_qt_tsan to test.sh.

qt_tsan_debian=13
qt_tsan_cache=${XDG_CACHE_HOME:-$HOME/.cache}/problab
# What a run against this Qt needs, as the root and the machine see it alike.
qt_tsan_prefix() { echo "$qt_tsan_cache/qt-$1-tsan"; }

qt_tsan_log() { echo "qt-tsan.sh: $*" >&2; }

# shellcheck source=scripts/debian-sources.sh
. "$(dirname "${BASH_SOURCE[0]}")/debian-sources.sh"

# What qtbase's build needs in Debian 13 besides the compiler, for the features that Debian's
# own Qt has (Vulkan, OpenGL, EGL, D-Bus, ICU, SSL, the system's image, font, text and
# compression libraries), so that it stands in for Debian's qtbase.
# shellcheck disable=SC2034 # for test.sh, which installs them with the suite's packages
PROBLAB_QT_TSAN_PACKAGES=(cmake ninja-build g++ dpkg-dev xz-utils pkg-config
  qt6-base-dev
  libgl-dev libegl-dev libvulkan-dev libdbus-1-dev libglib2.0-dev libicu-dev libssl-dev
  libdouble-conversion-dev libpcre2-dev zlib1g-dev libzstd-dev libb2-dev libbrotli-dev
  libpng-dev libjpeg-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev libmd4c-dev
  libxkbcommon-dev)

# Builds the Qt of Debian's qt6-base-dev into the cache, unless it is there; prints its folder.
# Builds started together wait for one another under the cache's lock.
build_qt_tsan() {
    local debian_version version prefix recipe
    debian_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
    version=${debian_version%%+*}
    prefix=$(qt_tsan_prefix "$version")
    # What the Qt is built from: Debian's source and how this script builds it, its comments
    # left out (declare -f prints none).
    recipe="qt6-base $debian_version, recipe $(declare -f build_qt_tsan_here | sha256sum | cut -c1-16)"
    mkdir -p "$qt_tsan_cache"
    (
        flock -n 9 || { qt_tsan_log "waiting for the other build of the Qt in $prefix"; flock 9; }
        if grep -qsxF "$recipe" "$prefix/problab-qt-complete"; then
            exit 0
        fi
        build_qt_tsan_here "$debian_version" "$prefix" "$recipe"
    ) 9>"$prefix.lock" || return
    echo "$prefix"
}

build_qt_tsan_here() {
    local debian_version=$1 prefix=$2 recipe=$3
    local work=$prefix-work start=$SECONDS jobs src
    rm -rf "$prefix"
    mkdir -p "$work"
    if [ ! -f "$work/fetched" ]; then
        rm -rf "$work"/qt6-base-* "$work"/apt
        fetch_debian_sources "$work" "qt6-base=$debian_version" >"$work/fetch.log" 2>&1 || {
            tail -n 20 "$work/fetch.log" >&2
            qt_tsan_log "could not fetch Debian's source of qt6-base $debian_version"
            return 1
        }
        touch "$work/fetched"
    fi
    src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
    jobs=$(problab_build_jobs)
    qt_tsan_log "building qtbase $debian_version with ThreadSanitizer, $jobs jobs, into $prefix"
    # Debian's configure (debian/rules), as far as it decides what the other modules link
    # against: the same features, the same system libraries. Then ThreadSanitizer, and none of
    # what the tests do not load: no SQL, printing, or platforms but the offscreen one.
    cmake -S "$src" -B "$work/build" -G Ninja \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DFEATURE_sanitize_thread=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_accessibility=ON -DFEATURE_dbus_linked=ON -DFEATURE_doubleconversion=ON \
        -DFEATURE_fontconfig=ON -DFEATURE_freetype=ON -DFEATURE_glib=ON -DFEATURE_harfbuzz=ON \
        -DFEATURE_icu=ON -DFEATURE_jpeg=ON -DFEATURE_mimetype_database=OFF -DFEATURE_pcre2=ON \
        -DFEATURE_png=ON -DFEATURE_reduce_relocations=OFF -DFEATURE_relocatable=OFF -DFEATURE_rpath=OFF \
        -DFEATURE_ssl=ON -DFEATURE_system_jpeg=ON -DFEATURE_system_libb2=ON -DFEATURE_system_pcre2=ON \
        -DFEATURE_system_png=ON -DFEATURE_system_zlib=ON \
        -DFEATURE_opengl_desktop=ON -DFEATURE_egl=ON -DFEATURE_vulkan=ON \
        -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_cups=OFF -DFEATURE_gtk3=OFF \
        -DFEATURE_xcb=OFF -DFEATURE_wayland=OFF -DFEATURE_eglfs=OFF -DFEATURE_linuxfb=OFF \
        -DFEATURE_vnc=OFF -DFEATURE_vkkhrdisplay=OFF -DFEATURE_libinput=OFF \
        >"$work/configure.log" 2>&1 || {
        tail -n 40 "$work/configure.log" >&2
        qt_tsan_log "qtbase's configure failed; all of it is in $work/configure.log"
        return 1
    }
    cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || {
        tail -n 40 "$work/build.log" >&2
        qt_tsan_log "qtbase's build failed; all of it is in $work/build.log"
        return 1
    }
    cmake --install "$work/build" >"$work/install.log" 2>&1
    local seconds=$((SECONDS - start))
    qt_tsan_log "qtbase built in $seconds s with $jobs jobs"
    echo "$recipe" >"$prefix/problab-qt-complete"
    printf '%s s with %s jobs on %s\n' "$seconds" "$jobs" "$(lscpu | sed -n 's/^Model name: *//p')" >"$prefix/problab-built"
    rm -rf "$work"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    root=$(cd "$(dirname "$0")/.." && pwd)
    [ $# -eq 0 ] || { echo "usage: bash scripts/qt-tsan.sh" >&2; exit 2; }
    if [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" != "$qt_tsan_debian" ]; then
        # shellcheck source=scripts/debian-root.sh
        . "$root/scripts/debian-root.sh"
        debian_root_ensure "$qt_tsan_debian"
        cd "$root"
        debian_root_run "$qt_tsan_debian" bash "$root/scripts/qt-tsan.sh"
        exit
    fi
    # shellcheck source=scripts/deps.sh
    . "$root/scripts/deps.sh"
    problab_install_packages "${PROBLAB_QT_TSAN_PACKAGES[@]}"
    build_qt_tsan
fi
