# problab built with emscripten against the browser Qt and FFmpeg into the build folder, with
# its browser tests; the build leaves the page's folder and its zip there (cmake/WebPage.cmake).
# Sourced by web.sh; web_build does it and sets site and site_zip.
# shellcheck disable=SC2154 # reads the build's shared variables, which settings.sh's head lists
web_build() {
    local version
    version=$(sed -n 's/^project(problab VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
    site=$build/problab-$version-web
    site_zip=$site.zip
    log "building problab $version for the browser in $build"
    mkdir -p "$build"
    # What the page's licenses/ says of the sources it is built from.
    {
        echo "problab $version, built from its own source (LICENSE, GPL-3.0-or-later) with:"
        echo "  Qt, from Debian's source package $(cat "$web_qt_prefix/share/problab/debian-source") (LGPL-3.0-only.txt; its WebAssembly platform plugin GPL-3.0)"
        echo "  FFmpeg, from Debian's source package $(cat "$ffmpeg_prefix/share/problab/debian-source") (COPYING.LGPLv2.1):"
        echo "    only the ASF demuxer, the WMV2 decoder and swscale"
        echo "  Tahoma from Debian's fonts-wine $(dpkg-query -W -f='${Version}' fonts-wine) (LGPL-2.1-or-later, as Wine)"
    } >"$build/sources.txt"
    local notices="$web_qt_prefix/share/problab/LGPL-3.0-only.txt;$ffmpeg_prefix/share/problab/COPYING.LGPLv2.1;$build/sources.txt"
    web_emscripten_environment
    # The decoder is linked in (no dlopen in a page) and decodes on the GUI thread from a timer
    # (the page has one thread). Debian turns Qt's automatic inclusion of plugins off; the page
    # needs it for the platform plugin.
    # Emscripten's toolchain file sets the search folder of pkg-config to its own; FFmpeg is found
    # before it, and its libraries under a root of the search beside emscripten's.
    PKG_CONFIG_PATH=$ffmpeg_prefix/lib/pkgconfig cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$web_qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" -DCMAKE_FIND_ROOT_PATH="$ffmpeg_prefix" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_SKIP_AUTO_PLUGIN_INCLUSION=OFF -DPROBLAB_DECODER_STATIC=ON -DPROBLAB_VIDEO_THREAD=OFF \
        -DPROBLAB_WEB_NOTICES="$notices" -DPROBLAB_BUILD_TESTS=ON -DPROBLAB_BUILD_BENCH=OFF \
        "${PROBLAB_BUILD_SLOT_ARGS[@]}"
    cmake --build "$build" -j "${PROBLAB_JOBS:-$(problab_build_jobs)}"
    log "the page is in $site, and zipped in $site_zip"
}
