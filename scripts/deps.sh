# Installs the Debian packages that problab needs, as root or through sudo. Sourced by run.sh,
# test.sh, package.sh and windows.sh; it installs only what is missing and says what it
# installs, and how much, before it does.

# Building the program and running it.
# The program decodes its videos with FFmpeg's libraries (their -dev packages, found with
# pkg-config). fonts-wine brings the Tahoma the windows are laid out for.
# shellcheck disable=SC2034 # for the scripts that source this file
PROBLAB_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev qt6-qpa-plugins libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  fonts-wine)
# Making the Debian package besides: dpkg-shlibdeps (in dpkg-dev) names the libraries the
# package depends on, from what its programs are linked with, and CPack finds the programs to
# ask it about with file.
# shellcheck disable=SC2034 # for the scripts that source this file
PROBLAB_PACKAGE_PACKAGES=(dpkg-dev file)
# Everything the tests and benchmarks use besides: doctest, for the tests without Qt;
# libxtst-dev, for the run benchmark's clicks through XTest, and libxdamage-dev, for the soak's
# watch of the window's repaints; lintian checks the package, and debootstrap makes the clean
# root of this release that it is installed into (scripts/debian-root.sh); the session bus,
# AT-SPI and its Python binding read the windows as a screen reader does, and Orca reads them
# aloud in a Russian session (the locale is made from the locales package) through
# speech-dispatcher and espeak-ng; GTK's platform theme brings the dark desktop theme the
# windows must not follow.
# shellcheck disable=SC2034 # for the scripts that source this file
PROBLAB_TEST_PACKAGES=(libbenchmark-dev doctest-dev libxtst-dev libxdamage-dev ffmpeg xvfb xauth xdotool x11-utils imagemagick openbox
  desktop-file-utils appstream dpkg-dev file lintian debootstrap
  dbus-daemon at-spi2-core python3-pyatspi qt6-gtk-platformtheme
  orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng locales
  g++-aarch64-linux-gnu qemu-user  # the engine's tests built for arm64, run under qemu
  g++-i686-linux-gnu)  # and for 32-bit x86, run as they are (g++-multilib would remove the arm64 one)

# The Windows build (scripts/windows.sh), in Debian 13 (the machine, or its Debian 13 root):
# MinGW-w64, the host Qt whose moc, uic and rcc the Windows Qt is built with (and dpkg-dev, patch
# and xz to unpack its source), nasm for FFmpeg's decoders and ffmpeg (whose package names the
# source version to build), pkg-config to find that FFmpeg, Wine, NSIS and msitools (wixl builds
# the MSI, msiinfo reads it back), doctest and the X tools of the tests; ffmpeg also decodes the
# videos' frames that the e2e tests compare the video panel with.
# shellcheck disable=SC2034 # for the scripts that source this file
PROBLAB_WINDOWS_DEBIAN13_PACKAGES=(cmake ninja-build make dpkg-dev xz-utils patch nasm ffmpeg
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  qt6-base-dev qt6-base-dev-tools pkg-config
  wine wine64 nsis wixl msitools unzip doctest-dev
  xvfb xauth xdotool x11-utils xclip imagemagick openbox fonts-wine)

# The packages of those named that are not installed, one a line.
problab_missing_packages() {
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
    done
}

# How much apt-get installs for the packages named, with all they depend on, as
# "N new packages, X MB to download, Y MB on disk"; nothing where apt cannot tell.
problab_install_size() {
    LC_ALL=C apt-get install --print-uris -q "$@" 2>/dev/null | awk '
        / newly installed/ { sub(/^.*upgraded, /, ""); sub(/ newly installed.*$/, ""); count = $0 }
        /^Need to get / { sub(/^Need to get /, ""); sub(/\/.*$/, ""); sub(/ of archives\.$/, ""); download = $0 }
        /^After this operation, .* will be used/ { sub(/^After this operation, /, ""); sub(/ of additional.*$/, ""); disk = $0 }
        END {
            if (count == "") exit
            printf "%s new package%s", count, count == 1 ? "" : "s"
            if (download != "") printf ", %s to download", download
            if (disk != "") printf ", %s on disk", disk
            printf "\n"
        }'
}

problab_install_packages() {
    local missing
    mapfile -t missing < <(problab_missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    local size
    size=$(problab_install_size "${missing[@]}")
    local what="${#missing[@]} Debian packages"
    [ ${#missing[@]} -eq 1 ] && what="1 Debian package"
    echo "problab: installing $what${size:+ (with what they depend on: $size)}: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "problab: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
            return 1
        fi
    fi
    # Another apt run (an unattended upgrade, a second terminal) may hold the lock for a while.
    local apt=(apt-get -o DPkg::Lock::Timeout=900)
    if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -q "${missing[@]}"; then
        echo "problab: apt-get install failed; updating the package lists and trying once more" >&2
        {
            "${sudo[@]}" "${apt[@]}" update -q &&
                "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -q "${missing[@]}"
        } || {
            echo "problab: could not install: ${missing[*]}" >&2
            return 1
        }
    fi
}

# The checks of scripts/check.sh: the C++ formatter and the shell scripts' linter.
# shellcheck disable=SC2034 # for the scripts that source this file
PROBLAB_CHECK_PACKAGES=(clang-format shellcheck)

# How many compilers a build runs at once: one per core, but no more than one per 2.5 GB of
# the machine's memory. A compiler of our Qt code takes up to 700 MB, and a newcomer's first
# run or a lab's build machine may start three builds together: at one job a core, three
# builds on 15 cores and 24 GB ran out of memory and the kernel killed compilers.
problab_build_jobs() {
    local cores memory_kb
    cores=$(nproc)
    memory_kb=$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo)
    local by_memory=$((memory_kb / (2500 * 1024)))
    [ "$by_memory" -ge 1 ] || by_memory=1
    echo $((cores < by_memory ? cores : by_memory))
}

# The CMake arguments that run every compiler of a build through scripts/build-slot.sh, so that
# builds started together share the machine's memory as one build would.
# shellcheck disable=SC2034 # for the scripts that source this file
PROBLAB_BUILD_SLOT_ARGS=("-DCMAKE_C_COMPILER_LAUNCHER=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/build-slot.sh"
    "-DCMAKE_CXX_COMPILER_LAUNCHER=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/build-slot.sh")

# Configures the build folder $1 for the program, as run.sh and package.sh build it. A first
# configure leaves out the tests and benchmarks, whose packages only test.sh installs. An
# existing build folder keeps its options: test.sh may have turned them on, and building only
# the program or its package leaves its test build as it was.
problab_configure_program() {
    local build=$1 options=()
    [ -f "$build/CMakeCache.txt" ] || options=(-DPROBLAB_BUILD_TESTS=OFF -DPROBLAB_BUILD_BENCH=OFF)
    cmake -S "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPROBLAB_BUILD_GUI=ON "${PROBLAB_BUILD_SLOT_ARGS[@]}" "${options[@]}"
}

# The browser build (scripts/web.sh), in Debian 13 (the machine, or its Debian 13 root):
# emscripten (with clang, lld, binaryen and node), clang-19 for the tools that FFmpeg's build
# runs on the build machine, the host Qt whose moc, uic and rcc the browser Qt is built with,
# dpkg-dev and xz to unpack Debian's sources, ffmpeg (whose package names the source version to
# build), fonts-wine for the Tahoma the page ships, zip for the folder's archive, and Chromium
# for the tests.
# shellcheck disable=SC2034 # for the scripts that source this file
PROBLAB_WEB_DEBIAN13_PACKAGES=(cmake ninja-build make dpkg-dev xz-utils pkg-config ffmpeg
  emscripten clang-19 qt6-base-dev qt6-base-dev-tools fonts-wine zip unzip chromium)
