#!/usr/bin/env bash
# Installs what building and packaging need, and builds problab's Debian package for the Debian
# release it runs on.
#   bash scripts/package.sh              on this machine: build/problab_<version>_<arch>.deb
#   bash scripts/package.sh --debian 13  the same inside a Debian 13 root (scripts/debian-root.sh):
#                                        build-debian13/problab_<version>_<arch>.deb
# The package depends on the libraries its program and video decoder are linked with, as
# dpkg-shlibdeps finds them on this release (FFmpeg's carry their versions in their names), and
# on what they load at run time (app/CMakeLists.txt): it is for this release alone. It is built
# in the folder run.sh and test.sh build in, with the options found there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: bash scripts/package.sh [--debian VERSION]"
version=""
while [ $# -gt 0 ]; do
    case "$1" in
        --debian) version=${2:?$usage}; shift 2 ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
if [ -n "$version" ]; then
    # shellcheck source=scripts/debian-root.sh
    . "$root/scripts/debian-root.sh"
    debian_root_ensure "$version"
    cd "$root"
    # The folder test.sh --debian builds that release in.
    PROBLAB_BUILD_DIR=$root/build-debian$version debian_root_run "$version" bash scripts/package.sh
    exit
fi
# shellcheck source=scripts/deps.sh
. "$root/scripts/deps.sh"
problab_install_packages "${PROBLAB_BUILD_PACKAGES[@]}" "${PROBLAB_PACKAGE_PACKAGES[@]}"
build=${PROBLAB_BUILD_DIR:-$root/build}
# Configured once, as run.sh configures it; after that, as it is: the tests may run from it.
[ -f "$build/CMakeCache.txt" ] || problab_configure_program "$build"
# A package of another version, left from before, is not this one.
rm -f "$build"/problab_*.deb
cmake --build "$build" -j "$(problab_build_jobs)" --target package
deb=$(ls "$build"/problab_*.deb)
release=$(. /etc/os-release && echo "$PRETTY_NAME")
echo "problab: the package for $release is $deb"
echo "problab: install it with: sudo apt-get install $deb"
