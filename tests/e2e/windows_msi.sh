#!/usr/bin/env bash
# The MSI under Wine, as a lab's admin deploys it: "msiexec /i ... /qn" installs the program's
# folder into Program Files for every user, with the Start-menu shortcut that starts the
# program in that folder (the main window opens, so the videos were found), and lists it in
# Programs and Features; "msiexec /x ... /qn" then leaves nothing behind: no file, no
# shortcut, no key under the Uninstall and Software keys.
# Two things Wine 8 does otherwise than Windows: it puts the shortcut of a package for every
# user (ALLUSERS=1) into the Start menu of the user who installs it, not the common one, and it
# writes 0 for the size that Windows Installer reckons from the package's files; the size is
# checked in the package instead.
WINE=${1:?usage: $0 WINE MSI SHOT_DIR}
MSI=${2:?}
SHOTS=${3:?}
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/windows_packages.sh"

name="Опыты по теории вероятности.lnk"
shortcuts=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$name"
    "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$name")
product=$(msiinfo export "$MSI" Property | awk -F'\t' '$1 == "ProductCode" { print $2 }' | tr -d '\r')
[ -n "$product" ] || fail "the MSI has no product code"
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
msi=$(winepath -w "$MSI" 2>/dev/null | tr -d '\r')

# The size of the program's folder in the package: what Windows Installer shows, in KB.
staged=$(msiinfo export "$MSI" File | awk -F'\t' 'NR > 3 { bytes += $4 } END { printf "%d", bytes / 1024 }')
[ "$staged" -gt 10000 ] || fail "the package's files come to $staged KB"
echo "the package's files: $staged KB"

# Every key under HKLM\Software (with "=" after those that hold a value), and the installer's
# cache (a new prefix has none yet), as they were before.
cache_files() { [ ! -d "$WINEPREFIX/drive_c/windows/Installer" ] || ls "$WINEPREFIX/drive_c/windows/Installer" | sort; }
keys() {
    "$WINE" reg export 'HKLM\Software' "$(winepath -w "$1" 2>/dev/null | tr -d '\r')" /y >/dev/null 2>&1 &&
        iconv -f UTF-16 -t UTF-8 "$1" | tr -d '\r' |
        awk '/^\[/ { if (key != "") print key; key = $0; next } /=/ && key !~ /=$/ { key = key "=" } END { print key }' |
        sort
}
keys "$WORK/before.reg" >"$WORK/keys-before" || fail "could not read the registry"
cache_files >"$WORK/cache-before"

"$WINE" msiexec /i "$msi" /qn || fail "msiexec /i failed: exit code $?"
check_installed "$folder"
shortcut=
for candidate in "${shortcuts[@]}"; do [ -f "$candidate" ] && shortcut=$candidate; done
[ -n "$shortcut" ] || fail "no Start-menu shortcut in ${shortcuts[*]}"
echo "the shortcut: $shortcut"
"$WINE" reg export "$uninstall_key" "$(winepath -w "$WORK/entry.reg" 2>/dev/null | tr -d '\r')" /y >/dev/null 2>&1 ||
    fail "not in Programs and Features: no $uninstall_key"
entry=$(iconv -f UTF-16 -t UTF-8 "$WORK/entry.reg" | tr -d '\r')
version=$(msiinfo export "$MSI" Property | awk -F'\t' '$1 == "ProductVersion" { print $2 }' | tr -d '\r')
for value in '"DisplayName"="Опыты по теории вероятности"' "\"DisplayVersion\"=\"$version\"" '"Publisher"="problab team"'; do
    [[ $entry == *"$value"* ]] || fail "Programs and Features lacks $value: $entry"
done

start_from_shortcut "$(winepath -w "$shortcut" 2>/dev/null | tr -d '\r')" msi-installed "the program installed from the MSI"

"$WINE" msiexec /x "$msi" /qn || fail "msiexec /x failed: exit code $?"
[ ! -e "$folder" ] || fail "the removal left: $(cd "$folder" && find . | head)"
for candidate in "${shortcuts[@]}"; do [ ! -e "$candidate" ] || fail "the removal left the shortcut $candidate"; done
# Windows Installer keeps the empty keys of its own register (Installer\Products and the like)
# once it has used them; nothing of the program's may be left in any key.
keys "$WORK/after.reg" >"$WORK/keys-after" || fail "could not read the registry"
left=$(comm -13 "$WORK/keys-before" "$WORK/keys-after" | grep -e '=$' -e '[Pp]roblab' -e "$product" || true)
[ -z "$left" ] || fail "the removal left keys under HKLM\\Software: $left"
! "$WINE" reg query "$uninstall_key" >/dev/null 2>&1 || fail "the removal left $uninstall_key"
cached=$(cache_files | comm -13 "$WORK/cache-before" -)
[ -z "$cached" ] || fail "the removal left in the installer's cache: $cached"
echo "1 passed, 0 failed"
