# The Windows build's tests under Wine: CTest's tests of the build (the engine's, the windows',
# the e2e tests of the program), then those of the packages (the zip, the installer, the MSI),
# CTest's too. Sourced by windows.sh after the packages are made; run_wine_tests returns the
# tests' status.
# shellcheck disable=SC2154 # reads the build's shared variables, which settings.sh's head lists

# Wine in a prefix of the build's own, made without questions: setup_wine [PREFIX [VERSION]]
# (by default the build's prefix, as the Windows the program needs).
setup_wine() {
    wine_environment "${1:-$build/wine}"
    # Wine's own programs, which make the prefix, with Wine's own DLLs alone: where 32-bit Wine
    # is installed too, a 64-bit prefix's 32-bit side is set up by 32-bit programs, which would
    # take the 64-bit DLLs of the tests' search path (zlib1.dll) for their own and fail.
    local -x WINEPATH=
    local fonts=$WINEPREFIX/drive_c/windows/Fonts key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        log "creating the Wine prefix $WINEPREFIX"
        # With Wine's own errors in the log, which is shown only when the prefix cannot be made.
        WINEDEBUG=err+all wineboot --init >"$build/wineboot.log" 2>&1 || { cat "$build/wineboot.log" >&2; return 1; }
        # A Windows PC has Tahoma, which the windows are laid out for; Wine leaves its own
        # (Debian's fonts-wine) out of a new prefix. Only the regular face: the bold one of
        # fonts-wine breaks its Cyrillic letters, and the program makes its bold of the regular
        # face, as on Linux.
        cp /usr/share/wine/fonts/tahoma.ttf "$fonts/"
    fi
    # A prefix made by an older windows.sh holds that bold face too.
    if [ -f "$fonts/tahomabd.ttf" ]; then
        log "removing fonts-wine's Tahoma Bold from $WINEPREFIX"
        rm "$fonts/tahomabd.ttf"
        prefix_reg delete "$key" /v "Tahoma Bold (TrueType)" /f >>"$build/wineboot.log" 2>&1 || true
        wineserver -w
    fi
    # The Windows a prefix shows: Windows 10 for the program, Windows 7 for the refusals.
    winecfg -v "${2:-win10}" >>"$build/wineboot.log" 2>&1 || { cat "$build/wineboot.log" >&2; return 1; }
    wineserver -w
    # Wine 10 lists the fonts of its own folder (fonts-wine's, bold Tahoma too) under the Fonts
    # key, and in doing so drops the regular Tahoma put there, whose file is the same as one of
    # them. Qt takes a face's file from that key, the regular name first: with the regular
    # there, Qt's bold of Tahoma is the regular face made bold, as on a PC; without it, the
    # bold face of fonts-wine. Once put back, Wine leaves it.
    prefix_reg add "$key" /v "Tahoma (TrueType)" /d tahoma.ttf /f >>"$build/wineboot.log" 2>&1
    wineserver -w
    prefix_reg query "$key" /v "Tahoma (TrueType)" 2>/dev/null | grep -q tahoma.ttf ||
        { echo "windows.sh: the regular Tahoma is not under the Fonts key of $WINEPREFIX" >&2; return 1; }
}

# Wine 10 shows every Windows program the fonts of its own folder, fonts-wine's Tahoma Bold
# among them, whose Cyrillic letters are thin and whose advances split the banner's words; a PC
# has a sound Tahoma Bold. The tests run without that face, so a bold Tahoma is the regular one
# made bold, as the program draws it where there is no bold face: an empty file stands in its
# place, in the mounts of this run alone (windows.sh runs with mounts of its own).
hide_wine_bold_tahoma() {
    local bold=/usr/share/wine/fonts/tahomabd.ttf
    [ -s "$bold" ] || return 0
    if [ -z "${PROBLAB_OWN_MOUNTS:-}" ]; then
        log "Wine shows fonts-wine's Tahoma Bold to the tests (run as root to hide it)"
        return 0
    fi
    mount --bind /dev/null "$bold"
}

# Wine's reg.exe in the prefix's own view of the registry: in a 64-bit prefix, "wine reg" is the
# 32-bit reg.exe where 32-bit Wine is installed, which sees the 32-bit view alone.
prefix_reg() {
    if [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then wine reg "$@" /reg:64; else wine reg "$@"; fi
}

# A Windows path for Wine's search path.
windows_path() { echo "Z:${1//\//\\}"; }

run_wine_tests() {
    # The tests: the Windows executables under Wine, found by their DLLs through Wine's search path.
    hide_wine_bold_tahoma
    setup_wine
    local wine_dirs=("$qt_prefix/bin" "$ffmpeg_prefix/bin") status=0 wine_only part later_version later
    mapfile -t -O 2 wine_dirs < <(mingw_runtime_dirs)
    WINEPATH=$(for d in "${wine_dirs[@]}"; do windows_path "$d"; done | paste -sd ';' -)
    export WINEPATH
    # Each test runs once: a test that passes only on a second try hides a fault.
    (cd "$build" && bash "$root/tests/e2e/lib/xserver.sh" ctest -LE package --output-on-failure -j "${PROBLAB_JOBS:-$(nproc)}") ||
        status=$?
    # Windows: one video path on every Windows, the one these tests run. Nothing that is shipped
    # asks whether it runs under Wine (as Qt's patched media plugin once did).
    if [ "$status" -eq 0 ]; then
        if wine_only=$(grep -rl -a wine_get_version "$stage"); then
            echo "windows.sh: a branch for Wine is back in: $wine_only" >&2
            status=1
        else
            log "one video path: no shipped file looks for wine_get_version"
        fi
    fi
    # Windows: problab.exe tells Windows what it is built for, how it is started and its DPI
    # awareness (app/problab.manifest.in).
    if [ "$status" -eq 0 ]; then
        for part in '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' 'level="asInvoker"' \
            '>PerMonitorV2, PerMonitor</dpiAwareness>'; do
            grep -q -a -F "$part" "$stage/problab.exe" || { echo "windows.sh: problab.exe's manifest lacks $part" >&2; status=1; }
        done
        [ "$status" -eq 0 ] && log "problab.exe carries its manifest"
    fi
    # The packages as a teacher and a lab's admin get them: CTest's tests labelled package
    # (tests/CMakeLists.txt), given an MSI of the same files as a later version, which is to
    # replace this one, and a prefix set to Windows 7, too old for the program.
    if [ "$status" -eq 0 ]; then
        later_version=${version%.*}.$((${version##*.} + 1))
        later=$build/msi-later/problab-$later_version-x64.msi
        rm -rf "$build/msi-later"
        mkdir -p "$build/msi-later"
        make_msi "$later" "$later_version"
        (setup_wine "$build/wine-win7" win7) || status=$?
    fi
    if [ "$status" -eq 0 ]; then
        (cd "$build" && ctest -L package --output-on-failure) || status=$?
        WINEPREFIX=$build/wine-win7 wineserver -k 2>/dev/null || true
    fi
    wineserver -k 2>/dev/null || true
    return "$status"
}
