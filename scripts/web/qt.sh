# The browser Qt: Debian's source of the host Qt's base module (Core, Gui, Widgets and the wasm
# platform plugin), fetched apart from the machine's apt state, built with Debian's emscripten
# once into the cache, single-threaded and static, and reused while its recipe stays the same.
# Sourced by web.sh after scripts/debian-sources.sh; build_web_qt does it all.
# shellcheck disable=SC2154 # reads the build's shared variables, which settings.sh's head lists

# What the Qt is built from: Debian's source version and how this file builds it, its comments
# left out (declare -f prints none).
web_qt_recipe() {
    { dpkg-query -W -f='${Version}' qt6-base-dev; declare -f build_web_qt_here; } | sha256sum | cut -c1-16
}

# Builds that start together (several clones, each running web.sh) share the cache: one builds
# the Qt, the others wait for it and then take it as it is.
build_web_qt() {
    mkdir -p "$cache"
    (
        flock -n 9 || { log "waiting for the other build of the browser Qt in $web_qt_prefix"; flock 9; }
        if grep -qsx "recipe $(web_qt_recipe)" "$web_qt_stamp"; then
            log "using the browser Qt in $web_qt_prefix"
            exit 0
        fi
        build_web_qt_here
    ) 9>"$cache/qt-$qt_version-wasm.lock"
}

build_web_qt_here() {
    local debian work=$cache/qt-$qt_version-wasm-work start=$SECONDS src recipe
    debian=$(dpkg-query -W -f='${Version}' qt6-base-dev)
    recipe=$(web_qt_recipe)
    rm -rf "$web_qt_prefix" "$work/build"
    mkdir -p "$work" "$emsdk/upstream"
    ln -sfn /usr/share/emscripten "$emsdk/upstream/emscripten"
    # Qt reads the emscripten's place from the emsdk's settings file, as the emsdk writes it.
    # shellcheck disable=SC2016 # the emsdk's own Python, read by Qt's CMake files
    echo "EMSCRIPTEN_ROOT = emsdk_path + '/upstream/emscripten'" >"$emsdk/.emscripten"
    if [ ! -f "$work/fetched" ]; then
        rm -rf "$work"/qt6-base-* "$work/apt"
        fetch_debian_sources "$work" "qt6-base=$debian" >"$work/fetch.log" 2>&1 || {
            tail -n 20 "$work/fetch.log" >&2
            log "could not fetch Debian's source of qt6-base $debian"
            return 1
        }
        touch "$work/fetched"
    fi
    src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
    web_emscripten_environment
    log "building qtbase $debian for the browser with $qt_jobs jobs into $web_qt_prefix"
    # Single-threaded, so that any static web host serves the page: threads would need a
    # server that sends the cross-origin isolation headers. Only what the program links:
    # no network, SQL, XML, printing, D-Bus, concurrency, test library or JPEG. Built for size:
    # the page is downloaded at every visit, and Qt's code is not where the program waits (the
    # count is ours, built for speed). Debian turns Qt's
    # automatic inclusion of plugins off; a static Qt needs it for its platform plugin.
    local configure_start=$SECONDS
    (
        cd "$work" && mkdir -p build && cd build &&
            "$src/configure" -prefix "$web_qt_prefix" -platform wasm-emscripten -qt-host-path /usr \
                -release -optimize-size -static -no-feature-thread -nomake examples -nomake tests \
                -no-feature-network -no-feature-sql -no-feature-xml -no-feature-printsupport \
                -no-feature-dbus -no-feature-concurrent -no-feature-testlib -no-feature-jpeg \
                -- -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
                -DQT_SKIP_AUTO_PLUGIN_INCLUSION=OFF \
                >"$work/configure.log" 2>&1
    ) || { tail -n 40 "$work/configure.log" >&2; log "configuring the browser Qt failed ($work/configure.log)"; return 1; }
    local configured=$((SECONDS - configure_start))
    cmake --build "$work/build" -j "$qt_jobs" >"$work/build.log" 2>&1 ||
        { grep -B2 -A12 -m3 'error:' "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2
          log "building the browser Qt failed ($work/build.log)"; return 1; }
    cmake --install "$work/build" >>"$work/build.log" 2>&1 || { tail -n 20 "$work/build.log" >&2; return 1; }
    # Its licence and where its source is, for the page's licence file.
    mkdir -p "$web_qt_prefix/share/problab"
    cp "$src/LICENSES/LGPL-3.0-only.txt" "$web_qt_prefix/share/problab/"
    echo "qt6-base $debian" >"$web_qt_prefix/share/problab/debian-source"
    printf 'configure %s s, build %s s with %s jobs\nrecipe %s\n' "$configured" "$((SECONDS - start - configured))" \
        "$qt_jobs" "$recipe" >"$web_qt_stamp"
    log "browser Qt built: configure $configured s, $((SECONDS - start)) s in all"
    rm -rf "$work"
}
