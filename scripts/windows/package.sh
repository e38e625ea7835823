# The packages a teacher gets: the folder with the program, its videos, the licence and every
# DLL it loads, as a zip, an NSIS installer and an MSI. Sourced by windows.sh after the cross build;
# make_packages makes both into the build folder.
# shellcheck disable=SC2154 # reads the build's shared variables, which settings.sh's head lists

# The Qt plugins the program loads at run time: the Windows platform and the Windows style.
windows_qt_plugins=(platforms/qwindows.dll styles/qmodernwindowsstyle.dll)

# deploy DIR: puts beside DIR's program the Qt plugins it loads at run time and then every DLL
# that the program, those plugins and the video decoder's module (installed beside the program)
# import, found in the Windows Qt, FFmpeg or the MinGW runtime (what is found in none is a DLL of
# Windows itself).
deploy() {
    local dir=$1 plugin
    for plugin in "${windows_qt_plugins[@]}"; do
        mkdir -p "$dir/$(dirname "$plugin")"
        cp "$qt_prefix/plugins/$plugin" "$dir/$plugin"
        x86_64-w64-mingw32-strip --strip-unneeded "$dir/$plugin"
    done
    local search=("$qt_prefix/bin" "$ffmpeg_prefix/bin")
    mapfile -t -O 2 search < <(mingw_runtime_dirs)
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

# The MSI's file lists for app/problab.wxs: files.wxi, the staged folder as directories with a
# component for each file (problab.exe's carries the Start-menu shortcut), and refs.wxi, every
# component for the feature. A component's GUID comes from its path, the same in every build.
# wixl finds files by paths relative to the folder it runs in, the build's.
msi_xml() {
    local text=${1//&/&amp;}
    text=${text//</&lt;}
    text=${text//>/&gt;}
    echo "${text//\"/&quot;}"
}
msi_folder() {
    local folder=$1 entry
    for entry in "$folder"/*; do
        msi_count=$((msi_count + 1))
        if [ -d "$entry" ]; then
            echo "<Directory Id=\"dir$msi_count\" Name=\"$(msi_xml "$(basename "$entry")")\">"
            msi_folder "$entry"
            echo "</Directory>"
            continue
        fi
        printf '<Component Id="c%s" Guid="*" Win64="yes"><File Id="f%s" Name="%s" Source="%s" KeyPath="yes">' \
            "$msi_count" "$msi_count" "$(msi_xml "$(basename "$entry")")" "$(msi_xml "${entry#"$build/"}")"
        # Started in its own folder, where its videos lie, as the NSIS installer's shortcut.
        [ "$entry" = "$stage/problab.exe" ] &&
            printf '<Shortcut Id="StartMenu" Directory="ProgramMenuFolder" Name="Опыты по теории вероятности" WorkingDirectory="INSTALLDIR" Icon="problab.ico" IconIndex="0"/>'
        echo "</File></Component>"
        echo "<ComponentRef Id=\"c$msi_count\"/>" >>"$msi_dir/refs.wxi.part"
    done
}
# make_msi OUT [VERSION]: the package, of the build's version unless told.
make_msi() {
    local out=$1 msi_version=${2:-$version}
    msi_dir=$build/msi msi_count=0
    rm -rf "$msi_dir"
    mkdir -p "$msi_dir"
    { echo "<Include>"; msi_folder "$stage"; echo "</Include>"; } >"$msi_dir/files.wxi"
    { echo "<Include>"; cat "$msi_dir/refs.wxi.part"; echo "</Include>"; } >"$msi_dir/refs.wxi"
    cp "$root/app/icons/problab.ico" "$msi_dir/"
    # wixl stores the tables' texts in the code page of libgsf's default Windows language and
    # marks the database as of no code page; the code page is then set to that of the texts,
    # so that every Windows reads the Russian names as Russian.
    (cd "$build" && WINDOWS_LANGUAGE=ru wixl -a x64 -D Version="$msi_version" -D Icon=msi/problab.ico -I "$msi_dir" \
        -o "$out" "$root/app/problab.wxs")
    printf '\r\n\r\n1251\t_ForceCodepage\r\n' >"$msi_dir/_ForceCodepage.idt"
    WINDOWS_LANGUAGE=ru msibuild "$out" -i "$msi_dir/_ForceCodepage.idt"
    WINDOWS_LANGUAGE=ru msibuild "$out" -s "Опыты по теории вероятности" "problab team" "x64;1049"
}

# staged TYPE [SORT OPTION]: the staged folder's directories (d) or files (f), relative to it,
# sorted.
staged() { (cd "$stage" && find . -type "$1" ! -name . | sed 's|^\./||' | sort ${2:+"$2"}); }

make_packages() {
    # The folder a teacher copies: the program, its videos, the licence, the Qt and runtime DLLs.
    name=problab-$version
    stage=$build/stage/$name
    rm -rf "$build/stage"
    cmake --install "$build" --prefix "$stage" --strip
    deploy "$stage"
    # The licences of the Qt and FFmpeg it carries, and which Debian sources they are built from
    # (a teacher may ask for those sources, which Debian keeps).
    mkdir -p "$stage/licenses"
    cp "$qt_prefix/share/problab/LGPL-3.0-only.txt" "$stage/licenses/Qt-LGPL-3.0.txt"
    cp "$ffmpeg_prefix/share/problab/COPYING.LGPLv2.1" "$stage/licenses/FFmpeg-LGPL-2.1.txt"
    {
        echo "Qt $qt_version (LGPL-3.0), built from Debian's source packages:"
        qt_debian_sources | sed 's/^/  /'
        echo "FFmpeg (LGPL-2.1-or-later), built from Debian's source package:"
        sed 's/^/  /' "$ffmpeg_prefix/share/problab/debian-source"
        echo "Both are built by problab's scripts/windows.sh, which the program's source holds."
    } | sed 's/$/\r/' >"$stage/licenses/sources.txt"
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
    # shellcheck disable=SC2016 # $INSTDIR is NSIS's own variable, written into the script as it stands
    {
        staged d | while read -r d; do printf 'CreateDirectory "$INSTDIR\\%s"\n' "${d//\//\\}"; done
        staged f | while read -r f; do printf 'File "/oname=%s" "%s"\n' "${f//\//\\}" "$stage/$f"; done
    } >"$nsis/install-files.nsh"
    # shellcheck disable=SC2016 # and so here
    {
        staged f | while read -r f; do printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"; done
        staged d -r | while read -r d; do printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"; done
    } >"$nsis/uninstall-files.nsh"
    setup=$build/$name-setup.exe
    makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILES="$nsis" -DOUTFILE="$setup" \
        -DICON="$root/app/icons/problab.ico" -DLICENSE="$root/LICENSE" "$root/app/problab.nsi"
    log "made $setup ($(stat -c %s "$setup") bytes)"

    # The Windows Installer package, for deployment by Group Policy or a management tool.
    msi=$build/$name-x64.msi
    rm -f "$msi"
    make_msi "$msi"
    log "made $msi ($(stat -c %s "$msi") bytes)"
}
