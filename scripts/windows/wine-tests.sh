# The Windows build's tests under Wine: CTest's tests of the build (the engine's, the windows',
# the e2e tests of the program), then the zip and the installer as a teacher uses them. Sourced
# by windows.sh after the packages are made; run_wine_tests returns the tests' status.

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

run_wine_tests() {
    # The tests: the Windows executables under Wine, found by their DLLs through Wine's search path.
    setup_wine
    local wine_dirs=("$qt_prefix/bin") status=0 unpacked
    mapfile -t -O 1 wine_dirs < <(mingw_runtime_dirs)
    WINEPATH=$(for d in "${wine_dirs[@]}"; do windows_path "$d"; done | paste -sd ';' -)
    export WINEPATH
    # Each test runs once: a test that passes only on a second try hides a fault.
    (cd "$build" && bash "$root/tests/e2e/xserver.sh" ctest --output-on-failure -j "${PROBLAB_JOBS:-$(nproc)}") ||
        status=$?
    # The packages as a teacher gets them, with nothing but their own DLLs: the zip unpacked
    # elsewhere, and the installer run, its shortcut started and the program uninstalled.
    wine_e2e() { WINEPATH= bash "$root/tests/e2e/wine-e2e.sh" "$@"; }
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
    return "$status"
}
