#!/usr/bin/env bash
# Builds problab for 64-bit Windows on Debian: a Windows Qt (built once into a cache), problab
# cross-compiled with MinGW-w64, a zip to copy onto a PC and an NSIS installer, then runs the
# Windows tests under Wine. Installs the Debian packages it needs.
#   bash scripts/windows.sh          build, package and test
#   bash scripts/windows.sh --qt     only build (or find) the Windows Qt
#   bash scripts/windows.sh --build  build and package, no tests
# Each job is a file of scripts/windows/: qt.sh, build.sh, package.sh, wine-tests.sh, with
# what they share in settings.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
for part in settings qt build package wine-tests; do
    . "$root/scripts/windows/$part.sh"
done

mode=all
case "${1:-}" in
    "") ;;
    --qt) mode=qt ;;
    --build) mode=build ;;
    *) echo "usage: bash scripts/windows.sh [--qt|--build]" >&2; exit 2 ;;
esac

problab_install_packages "${PROBLAB_WINDOWS_PACKAGES[@]}"
build_windows_qt
[ "$mode" = qt ] && exit 0

build=${PROBLAB_WINDOWS_BUILD_DIR:-$root/build-windows}
cross_build
make_packages
[ "$mode" = build ] && exit 0

run_wine_tests
