# What every part of the browser build shares: where the browser Qt and FFmpeg live, the
# emscripten they are built with, and the host Qt that runs moc, uic and rcc for them. Sourced
# by web.sh after it has set root.
#
# What web.sh and its parts share, as variables, and where each is set (web.sh names every part
# in its `# shellcheck source=...`, so that shellcheck reads the build as one script):
#   web.sh          root, build (the build folder)
#   settings.sh     web_debian, qt_version, cache, web_qt_prefix, web_qt_stamp, emsdk, qt_jobs
#   ffmpeg.sh       ffmpeg_prefix, by build_ffmpeg
#   web/build.sh    site, site_zip, by web_build
# shellcheck disable=SC2154 # root is web.sh's

# shellcheck disable=SC2034 # the settings are for the parts that web.sh sources after this file
{
    # The browser build runs in Debian 13 (this machine, or the Debian 13 root of
    # scripts/debian-root.sh): its emscripten, its host Qt.
    web_debian=13
    # Built from Debian's own source of the host Qt's version: its moc, uic and rcc run on the
    # host and must match the libraries they generate code for.
    qt_version=6.8.2
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/problab
    web_qt_prefix=$cache/qt-$qt_version-wasm
    web_qt_stamp=$web_qt_prefix/problab-qt-complete
    # Qt's build for the browser insists on an emsdk: a folder whose upstream/emscripten is the
    # emscripten to build with. This one is Debian's, and is kept inside the Qt, whose CMake
    # files name its toolchain file by its path.
    emsdk=$web_qt_prefix/emsdk
    # As many compilers as any build of ours runs (deps.sh): Qt's own take as much memory as ours.
    qt_jobs=${PROBLAB_QT_JOBS:-$(problab_build_jobs)}
}

log() { echo "web.sh: $*"; }

# Emscripten's own settings for every run of it: Debian's emscripten comes with its system
# libraries built (a frozen cache, which it only reads).
web_emscripten_environment() {
    export EMSDK=$emsdk
}
