# problab cross-built with MinGW-w64 against the Windows Qt and FFmpeg, its tests included, into
# the build folder (FFmpeg's .pc files found through CMAKE_PREFIX_PATH). Sourced by windows.sh; cross_build does it.
# shellcheck disable=SC2154 # reads the build's shared variables, which settings.sh's head lists
cross_build() {
    version=$(sed -n 's/^project(problab VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
    log "cross-building problab $version in $build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$qt_prefix;$ffmpeg_prefix" \
        -DCMAKE_PREFIX_PATH="$qt_prefix;$ffmpeg_prefix" \
        "${qt_host_args[@]}" -DCMAKE_CROSSCOMPILING_EMULATOR="$root/tests/windows/wine-run.sh" \
        "${PROBLAB_BUILD_SLOT_ARGS[@]}" -DPROBLAB_BUILD_TESTS=ON -DPROBLAB_BUILD_BENCH=ON
    cmake --build "$build" -j "${PROBLAB_JOBS:-$(problab_build_jobs)}"
}
