#!/usr/bin/env bash
# Builds problab for 64-bit Windows on Debian: a Windows Qt (built once into a cache), problab
# cross-compiled with MinGW-w64, a zip to copy onto a PC and an NSIS installer, then runs the
# Windows tests under Wine. Installs the Debian packages it needs.
#   bash scripts/windows.sh          build, package and test
#   bash scripts/windows.sh --qt     only build (or find) the Windows Qt
#   bash scripts/windows.sh --build  build and package, no tests
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"

mode=all
case "${1:-}" in
    "") ;;
    --qt) mode=qt ;;
    --build) mode=build ;;
    *) echo "usage: bash scripts/windows.sh [--qt|--build]" >&2; exit 2 ;;
esac

# The Windows Qt is built from Debian's own source of the host Qt's version: its moc, uic, rcc
# and qsb run on the host and must match the libraries they generate code for.
qt_version=6.4.2
cache=${XDG_CACHE_HOME:-$HOME/.cache}/problab
qt_prefix=$cache/qt-$qt_version-mingw
qt_stamp=$qt_prefix/problab-qt-complete
qt_jobs=${PROBLAB_QT_JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64.cmake

log() { echo "windows.sh: $*"; }

# Source entries for the Debian archives that the machine installs its packages from: its
# deb822 .sources stanzas and one-line lists whose suites are of this Debian release.
debian_source_entries() {
    local codename f
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v codename="$codename" '
            function flush(   i, j, n, m, uris, suites) {
                if (types ~ /(^| )deb( |$)/) {
                    n = split(uri, uris, " "); m = split(suite, suites, " ")
                    for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
                        if (suites[j] ~ "^" codename "(-|$)")
                            printf "deb-src%s %s %s %s\n", (key ? " [signed-by=" key "]" : ""), uris[i], suites[j], comps
                }
                types = uri = suite = comps = key = ""
            }
            /^[[:space:]]*$/ { flush(); next }
            /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
            /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uri = $0 }
            /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suite = $0 }
            /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0 }
            /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); key = $0 }
            END { flush() }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v codename="$codename" '$1 == "deb" {
            suite = ($2 ~ /^\[/) ? $4 : $3
            if (suite ~ "^" codename "(-|$)") { $1 = "deb-src"; print }
        }' "$f"
    done
}

# Debian's source packages, fetched through a sources list and apt state of our own, so the
# machine's apt configuration and package lists stay as they are.
fetch_qt_sources() {
    local src=$1 apt=$1/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    debian_source_entries >"$apt/sources.list"
    if [ ! -s "$apt/sources.list" ]; then
        echo "windows.sh: found no Debian archive in the machine's apt sources to fetch Qt's source from" >&2
        return 1
    fi
    local opts=(-q -o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
        -o Dir::State::Status="$apt/status" -o APT::Sandbox::User=root)
    : >"$apt/status"
    apt-get "${opts[@]}" update
    local pkg version
    for pkg in qt6-base qt6-shadertools qt6-multimedia; do
        # The host's binary package of each source names the exact version to build.
        case $pkg in
            qt6-base) version=$(dpkg-query -W -f='${Version}' qt6-base-dev) ;;
            qt6-shadertools) version=$(dpkg-query -W -f='${Version}' qt6-shadertools-dev) ;;
            qt6-multimedia) version=$(dpkg-query -W -f='${Version}' qt6-multimedia-dev) ;;
        esac
        (cd "$src" && apt-get "${opts[@]}" source "$pkg=$version")
    done
}

# Our fixes to a Qt module's source: scripts/qt-patches/<module>-*.patch.
qt_patches() { find "$root/scripts/qt-patches" -name "$1-*.patch" | sort; }
# What a module is built from besides Debian's source: its patches, by their content.
qt_module_recipe() {
    local patch
    { echo "$qt_version"; for patch in $(qt_patches "$1"); do cat "$patch"; done; } | sha256sum | cut -c1-16
}
# A module built by this recipe, before an interrupted or older build, is not built again.
qt_module_current() { grep -qs "^recipe $(qt_module_recipe "$1")\$" "$qt_prefix/problab-built-$1"; }

# Debian's name of a Qt module's source package.
qt_source_name() {
    case $1 in
        qtbase) echo qt6-base ;;
        qtshadertools) echo qt6-shadertools ;;
        qtmultimedia) echo qt6-multimedia ;;
    esac
}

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
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "$@"
    cmake --build "$work/build-$name" -j "$qt_jobs"
    cmake --install "$work/build-$name"
    log "Qt module $name took $((SECONDS - start)) s"
    printf '%s s with %s jobs\nrecipe %s\n' "$((SECONDS - start))" "$qt_jobs" "$(qt_module_recipe "$name")" \
        >"$qt_prefix/problab-built-$name"
}

build_windows_qt() {
    if [ -f "$qt_stamp" ] && qt_module_current qtbase && qt_module_current qtshadertools &&
        qt_module_current qtmultimedia; then
        log "using the Windows Qt in $qt_prefix"
        return 0
    fi
    rm -f "$qt_stamp"
    local start=$SECONDS
    work=$cache/qt-$qt_version-mingw-work
    mkdir -p "$qt_prefix" "$work"
    # The toolchain file is kept with the Qt: Qt's CMake files name it by its path.
    cp "$toolchain" "$qt_prefix/mingw-w64.cmake"
    local qtbase qtshadertools qtmultimedia module patch
    if [ ! -f "$work/fetched" ]; then
        fetch_qt_sources "$work"
        for module in qtbase qtshadertools qtmultimedia; do
            for patch in $(qt_patches "$module"); do
                patch -d "$work/$(qt_source_name "$module")"-* -p1 --forward <"$patch"
            done
        done
        touch "$work/fetched"
    fi
    qtbase=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
    qtshadertools=$(find "$work" -maxdepth 1 -type d -name 'qt6-shadertools-*' | head -n1)
    qtmultimedia=$(find "$work" -maxdepth 1 -type d -name 'qt6-multimedia-*' | head -n1)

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
    # Qt Multimedia's build calls the shader tools' CMake functions.
    build_qt_module qtshadertools "$qtshadertools"
    # Qt Multimedia is written for Windows' case-blind file system: it names MinGW's libmf.a
    # "Mf" and includes <Mferror.h>, "QUrl.h" and others whose files are lower-case here.
    local mingw=/usr/x86_64-w64-mingw32 aliases=$work/case-aliases header lib
    mkdir -p "$aliases"
    grep -rhoE '#include\s*[<"][A-Za-z0-9_]+\.h[>"]' "$qtmultimedia/src" | sed -E 's/^#include\s*[<"]//; s/[>"]$//' |
        sort -u | while read -r header; do
            if [ "$header" != "${header,,}" ] && [ -f "$mingw/include/${header,,}" ]; then
                ln -sf "$mingw/include/${header,,}" "$aliases/$header"
            fi
        done
    ln -sf "$qt_prefix/include/QtCore/qurl.h" "$aliases/QUrl.h"
    local wmf=()
    for lib in MF MFUUID MFPLAT MFCORE PROPSYS; do
        wmf+=("-DWMF_${lib}_LIBRARY=$mingw/lib/lib${lib,,}.a")
    done
    build_qt_module qtmultimedia "$qtmultimedia" "${wmf[@]}" \
        -DCMAKE_CXX_FLAGS="-I$aliases" -DFEATURE_ffmpeg=OFF -DFEATURE_gstreamer=OFF

    local seconds
    seconds=$(cat "$qt_prefix"/problab-built-* | awk '/ s with / { s += $1 } END { print s }')
    echo "$qt_version built $(date -u +%FT%TZ): $seconds s of module builds" >"$qt_stamp"
    log "Windows Qt built: $seconds s of module builds, $((SECONDS - start)) s in all"
    rm -rf "$work"
}

# The MinGW runtime DLLs that every program of this compiler needs beside it.
mingw_runtime_dirs() {
    local dll
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")"
    done | sort -u
}

# deploy DIR: puts beside DIR's program the Qt plugins it loads at run time and then every DLL
# that the program and those plugins import, found in the Windows Qt or the MinGW runtime
# (what is found in neither is a DLL of Windows itself).
deploy() {
    local dir=$1 plugin
    for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll multimedia/windowsmediaplugin.dll; do
        mkdir -p "$dir/$(dirname "$plugin")"
        cp "$qt_prefix/plugins/$plugin" "$dir/$plugin"
        x86_64-w64-mingw32-strip --strip-unneeded "$dir/$plugin"
    done
    local search=("$qt_prefix/bin")
    mapfile -t -O 1 search < <(mingw_runtime_dirs)
    local queue=() file name found d
    mapfile -t queue < <(find "$dir" -iname '*.exe' -o -iname '*.dll')
    while [ ${#queue[@]} -gt 0 ]; do
        file=${queue[0]}
        queue=("${queue[@]:1}")
        while read -r name; do
            [ -n "$(find "$dir" -maxdepth 1 -iname "$name" -print -quit)" ] && continue
            found=
            for d in "${search[@]}"; do
                found=$(find "$d" -maxdepth 1 -iname "$name" -print -quit)
                [ -n "$found" ] && break
            done
            [ -z "$found" ] && continue
            cp "$found" "$dir/"
            # Debugging symbols are of no use on a lab PC (libstdc++ alone carries 20 MB).
            x86_64-w64-mingw32-strip --strip-unneeded "$dir/$(basename "$found")"
            queue+=("$dir/$(basename "$found")")
        done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
    done
}

# Wine in a prefix of the build's own, made without questions.
setup_wine() {
    # No Mono or Gecko downloads, and no menu entries or file types on the host for what the
    # tests install into the prefix.
    export WINEPREFIX=$build/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    local fonts=$WINEPREFIX/drive_c/windows/Fonts key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        log "creating the Wine prefix $WINEPREFIX"
        wineboot --init >"$build/wineboot.log" 2>&1 || { cat "$build/wineboot.log" >&2; return 1; }
        # A Windows PC has Tahoma, which the windows are laid out for; Wine leaves its own
        # (Debian's fonts-wine) out of a new prefix. Only the regular face: the bold one of
        # fonts-wine breaks its Cyrillic letters, and the program makes its bold of the regular
        # face, as on Linux.
        cp /usr/share/wine/fonts/tahoma.ttf "$fonts/"
        wine reg add "$key" /v "Tahoma (TrueType)" /d tahoma.ttf /f >>"$build/wineboot.log" 2>&1
        wineserver -w
    fi
    # A prefix made by an older windows.sh holds that bold face too.
    if [ -f "$fonts/tahomabd.ttf" ]; then
        log "removing fonts-wine's Tahoma Bold from $WINEPREFIX"
        rm "$fonts/tahomabd.ttf"
        wine reg delete "$key" /v "Tahoma Bold (TrueType)" /f >>"$build/wineboot.log" 2>&1 || true
        wineserver -w
    fi
}

# A Windows path for Wine's search path.
windows_path() { echo "Z:${1//\//\\}"; }

problab_install_packages "${PROBLAB_WINDOWS_PACKAGES[@]}"
build_windows_qt
[ "$mode" = qt ] && exit 0

build=${PROBLAB_WINDOWS_BUILD_DIR:-$root/build-windows}
version=$(sed -n 's/^project(problab VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
log "cross-building problab $version in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$qt_prefix" -DCMAKE_PREFIX_PATH="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/tests/wine-run.sh" \
    -DPROBLAB_BUILD_TESTS=ON -DPROBLAB_BUILD_BENCH=OFF
cmake --build "$build" -j "${PROBLAB_JOBS:-$(nproc)}"

# The folder a teacher copies: the program, its videos, the licence, the Qt and runtime DLLs.
name=problab-$version
stage=$build/stage/$name
rm -rf "$build/stage"
cmake --install "$build" --prefix "$stage" --strip
deploy "$stage"
zip_file=$build/$name-windows-x64.zip
rm -f "$zip_file"
# CMake's zip marks the names as UTF-8 (Info-ZIP's zip does not), so Windows unpacks "Руб.wmv"
# and "Куб.wmv" by their names.
(cd "$build/stage" && LC_ALL=C.UTF-8 cmake -E tar cf "$zip_file" --format=zip "$name")
log "made $zip_file ($(stat -c %s "$zip_file") bytes)"

# The installer: every file of the staged folder, and an uninstaller that removes just those.
nsis=$build/nsis
rm -rf "$nsis"
mkdir -p "$nsis"
(
    cd "$stage"
    find . -type d ! -name . | sed 's|^\./||' | sort | while read -r d; do
        printf 'CreateDirectory "$INSTDIR\\%s"\n' "${d//\//\\}"
    done
    find . -type f | sed 's|^\./||' | sort | while read -r f; do
        printf 'File "/oname=%s" "%s"\n' "${f//\//\\}" "$stage/$f"
    done
) >"$nsis/install-files.nsh"
(
    cd "$stage"
    find . -type f | sed 's|^\./||' | sort | while read -r f; do
        printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
    done
    find . -type d ! -name . | sed 's|^\./||' | sort -r | while read -r d; do
        printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
    done
) >"$nsis/uninstall-files.nsh"
setup=$build/$name-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILES="$nsis" -DOUTFILE="$setup" \
    -DICON="$root/app/icons/problab.ico" -DLICENSE="$root/LICENSE" "$root/app/problab.nsi"
log "made $setup ($(stat -c %s "$setup") bytes)"

[ "$mode" = build ] && exit 0

# The tests: the Windows executables under Wine, found by their DLLs through Wine's search path.
setup_wine
wine_dirs=("$qt_prefix/bin")
mapfile -t -O 1 wine_dirs < <(mingw_runtime_dirs)
WINEPATH=$(for d in "${wine_dirs[@]}"; do windows_path "$d"; done | paste -sd ';' -)
export WINEPATH
status=0
# A failed test gets a second run: in a new prefix Wine's media layer has crashed once inside
# GStreamer ("free(): invalid pointer") and once missed a video's end; neither came back in
# the runs after. A test that fails twice fails the command.
(cd "$build" && bash "$root/tests/e2e/xserver.sh" ctest --output-on-failure --repeat until-pass:2 \
    -j "${PROBLAB_JOBS:-$(nproc)}") || status=$?
# The packages as a teacher gets them, with nothing but their own DLLs: the zip unpacked
# elsewhere, and the installer run, its shortcut started and the program uninstalled.
# The settings are those of the Windows e2e tests in tests/CMakeLists.txt.
wine_e2e() {
    WINEPATH= WINE=$(command -v wine) PROGRAM_CLASS=problab.exe WINDOW_DEADLINE=90 SETTLE_COLOURS=3 \
        WINEQT_QPA_PLATFORM=windows:fontengine=freetype bash "$root/tests/e2e/xserver.sh" bash "$@"
}
if [ "$status" -eq 0 ]; then
    unpacked=$(mktemp -d)
    unzip -q "$zip_file" -d "$unpacked"
    # The videos come from the zip too, by their names as unpacked.
    PROBLAB_EXE="$unpacked/$name/problab.exe" wine_e2e "$root/tests/e2e/main_window.sh" \
        "$root/tests/e2e/wine-problab.sh" "$unpacked/$name" "$build/e2e-shots/windows_zip" || status=$?
    rm -rf "$unpacked"
fi
if [ "$status" -eq 0 ]; then
    wine_e2e "$root/tests/e2e/windows_installer.sh" "$(command -v wine)" "$setup" "$build/e2e-shots/windows_installer" ||
        status=$?
fi
wineserver -k 2>/dev/null || true
exit "$status"
