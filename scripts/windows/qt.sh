# The Windows Qt: Debian's source of the host Qt's version, fetched apart from the machine's
# apt state, mended by scripts/qt-patches if it holds any, cross-built with MinGW-w64 once into
# the cache and reused while its recipe stays the same. Sourced by windows.sh; build_windows_qt
# does it all.
# shellcheck disable=SC2154 # reads the build's shared variables, which settings.sh's head lists

# The modules, in the order they are built, and Debian's source package of each: the program
# needs Qt's base (Core, Gui, Widgets) alone.
qt_modules=(qtbase)
# As many compilers as any build of ours runs (deps.sh): Qt's own take as much memory as ours.
qt_jobs=${PROBLAB_QT_JOBS:-$(problab_build_jobs)}
declare -A qt_source=([qtbase]=qt6-base)
# The unpacked source of a module, once fetched.
qt_source_dir() { find "$work" -maxdepth 1 -type d -name "${qt_source[$1]}-*" | head -n1; }

# Qt's modules of the host's version: the host's development package of each source names the
# exact version to build.
fetch_qt_sources() {
    local module pkg wanted=()
    for module in "${qt_modules[@]}"; do
        pkg=${qt_source[$module]}
        wanted+=("$pkg=$(dpkg-query -W -f='${Version}' "$pkg-dev")")
    done
    fetch_debian_sources "$1" "${wanted[@]}"
}

# Our fixes to a Qt module's source: scripts/qt-patches/<module>-*.patch, each headed by the
# fault it mends, its test, and when it can go.
qt_patches() {
    if [ -d "$root/scripts/qt-patches" ]; then find "$root/scripts/qt-patches" -name "$1-*.patch" | sort; fi
}
# What a module is built from besides Debian's source: its patches, by their content.
qt_module_recipe() {
    local patch
    {
        echo "$qt_version"
        for patch in $(qt_patches "$1"); do cat "$patch"; done
    } | sha256sum | cut -c1-16
}

# The Debian source packages the Windows Qt is built from, a line each, with the patches of
# each: for the packages' licenses/sources.txt.
qt_debian_sources() {
    local module patch
    for module in "${qt_modules[@]}"; do
        echo "${qt_source[$module]} $(dpkg-query -W -f='${Version}' "${qt_source[$module]}-dev")"
        for patch in $(qt_patches "$module"); do
            echo "  with problab's scripts/qt-patches/$(basename "$patch")"
        done
    done
}
# A module built by this recipe, before an interrupted or older build, is not built again.
qt_module_current() { grep -qs "^recipe $(qt_module_recipe "$1")\$" "$qt_prefix/problab-built-$1"; }

# One Qt module: configure against the MinGW toolchain and the Qt built so far, build, install.
build_qt_module() {
    local name=$1 srcdir=$2; shift 2
    qt_module_current "$name" && return 0
    local start=$SECONDS
    log "building Qt module $name with $qt_jobs jobs"
    cmake -S "$srcdir" -B "$work/build-$name" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/mingw-w64.cmake" \
        -DCMAKE_FIND_ROOT_PATH="$qt_prefix" -DCMAKE_PREFIX_PATH="$qt_prefix" \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" -DCMAKE_BUILD_TYPE=Release \
        "${qt_host_args[@]}" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "$@"
    cmake --build "$work/build-$name" -j "$qt_jobs"
    cmake --install "$work/build-$name"
    log "Qt module $name took $((SECONDS - start)) s"
    # The recipe of the patches as they were applied, not as they may be by now.
    printf '%s s with %s jobs\nrecipe %s\n' "$((SECONDS - start))" "$qt_jobs" "$(cat "$work/recipe-$name")" \
        >"$qt_prefix/problab-built-$name"
}

# Builds that start together (several clones on one machine, each running windows.sh) share
# the cache: one builds the Qt, the others wait for it and then take it as it is.
build_windows_qt() {
    build_windows_ffmpeg
    mkdir -p "$cache"
    (
        flock -n 9 || { log "waiting for the other build of the Windows Qt in $qt_prefix"; flock 9; }
        build_windows_qt_here
    ) 9>"$cache/qt-$qt_version-mingw.lock"
}

build_windows_qt_here() {
    local module current=yes
    for module in "${qt_modules[@]}"; do qt_module_current "$module" || current=; done
    if [ -f "$qt_stamp" ] && [ -n "$current" ]; then
        log "using the Windows Qt in $qt_prefix"
        return 0
    fi
    rm -f "$qt_stamp"
    local start=$SECONDS
    work=$cache/qt-$qt_version-mingw-work
    mkdir -p "$qt_prefix" "$work"
    # The toolchain file is kept with the Qt: Qt's CMake files name it by its path.
    cp "$toolchain" "$qt_prefix/mingw-w64.cmake"
    local patch
    if [ ! -f "$work/fetched" ]; then
        fetch_qt_sources "$work"
        for module in "${qt_modules[@]}"; do
            for patch in $(qt_patches "$module"); do
                patch -d "$(qt_source_dir "$module")" -p1 --forward <"$patch"
            done
            qt_module_recipe "$module" >"$work/recipe-$module"
        done
        touch "$work/fetched"
    fi
    local qtbase
    qtbase=$(qt_source_dir qtbase)

    # No OpenGL (the windows are painted by the CPU; dynamic GL has to go with it, or the
    # Windows platform plugin does not compile), no D-Bus or SQL.
    # Debian's tarball leaves out the bundled wintab.h that tablet events need; the rest of the
    # bundled libraries are there and are used, as MinGW has none of them.
    build_qt_module qtbase "$qtbase" \
        -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF \
        -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_tabletevent=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
        -DFEATURE_system_doubleconversion=OFF

    # Its licence, for the packages.
    mkdir -p "$qt_prefix/share/problab"
    cp "$qtbase/LICENSES/LGPL-3.0-only.txt" "$qt_prefix/share/problab/"
    local seconds
    seconds=$(cat "$qt_prefix"/problab-built-* | awk '/ s with / { s += $1 } END { print s }')
    echo "$qt_version built $(date -u +%FT%TZ): $seconds s of module builds" >"$qt_stamp"
    log "Windows Qt built: $seconds s of module builds, $((SECONDS - start)) s in all"
    rm -rf "$work"
}
