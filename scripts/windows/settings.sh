# What every part of the Windows build shares: where the Windows Qt lives, the toolchain, the
# host Qt that runs moc, uic, rcc and qsb for it, and the MinGW runtime. Sourced by windows.sh
# after it has set root.
#
# What windows.sh and its parts share, as variables, and where each is set (windows.sh names
# every part in its `# shellcheck source=...`, so that shellcheck reads the build as one
# script; a part read alone says in its disable of SC2154 that it reads these):
#   windows.sh      root, build (the build folder, set before cross_build)
#   settings.sh     windows_debian, qt_version, cache, qt_prefix, qt_stamp, toolchain, qt_host_args
#   qt.sh           qt_jobs
#   ffmpeg.sh       ffmpeg_prefix, by build_windows_ffmpeg
#   build.sh        version, by cross_build
#   package.sh      name, stage, zip_file, setup, msi, by make_packages
# shellcheck disable=SC2154 # root is windows.sh's

# shellcheck disable=SC2034 # the settings are for the parts that windows.sh sources after this file
{
    # The Windows build runs in Debian 13 (this machine, or the Debian 13 root of
    # scripts/debian-root.sh): its MinGW-w64, its host Qt, its Wine.
    windows_debian=13
    # The Windows Qt is built from Debian's own source of the host Qt's version: its moc, uic,
    # rcc and qsb run on the host and must match the libraries they generate code for.
    qt_version=6.8.2
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/problab
    qt_prefix=$cache/qt-$qt_version-mingw
    qt_stamp=$qt_prefix/problab-qt-complete
    toolchain=$root/cmake/mingw-w64.cmake
    # For every CMake run against the Windows Qt, Qt's and problab's alike.
    qt_host_args=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
}

log() { echo "windows.sh: $*"; }

# The Wine that the tests and the benchmarks run in the prefix $1: 64-bit and quiet, with no
# Mono or Gecko downloads, and no menu entries or file types on the host for what is installed
# into it.
wine_environment() {
    export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

# The MinGW runtime DLLs that every program of this compiler needs beside it.
mingw_runtime_dirs() {
    local dll
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")"
    done | sort -u
}
