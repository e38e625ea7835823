#!/usr/bin/env bash
# The MSI under Wine, as a lab's admin deploys it: "msiexec /i ... /qn" installs the program's
# folder into Program Files for every user, with the Start-menu shortcut that starts the
# program in that folder (the main window opens, so the videos were found), and lists it in
# Programs and Features. A later version (LATER_MSI, the same files) installed the same way
# replaces it. "msiexec /x ... /qn" then leaves nothing behind: no file, no shortcut, no key
# under the Uninstall and Software keys.
# Two things Wine (8 and 10 alike) does otherwise than Windows: it puts the shortcut of a package for every
# user (ALLUSERS=1) into the Start menu of the user who installs it, not the common one, and it
# writes 0 for the size that Windows Installer reckons from the package's files; the size is
# checked in the package instead.
WINE=${1:?usage: $0 WINE MSI LATER_MSI SHOT_DIR}
MSI=${2:?}
LATER_MSI=${3:?}
SHOTS=${4:?}
# shellcheck source=tests/e2e/lib/lib.sh
. "$(dirname "$0")/lib/lib.sh"
# shellcheck source=tests/e2e/lib/windows_packages.sh
. "$(dirname "$0")/lib/windows_packages.sh"

name="Опыты по теории вероятности.lnk"
shortcuts=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$name"
    "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$name")
property() { msiinfo export "$1" Property | awk -F'\t' -v name="$2" '$1 == name { print $2 }' | tr -d '\r'; }
uninstall_key() { echo "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1"; }
product=$(property "$MSI" ProductCode)
later_product=$(property "$LATER_MSI" ProductCode)
{ [ -n "$product" ] && [ -n "$later_product" ] && [ "$product" != "$later_product" ]; } ||
    fail "the packages' product codes: '$product', '$later_product'"
msi=$(winepath -w "$MSI" 2>/dev/null | tr -d '\r')
later_msi=$(winepath -w "$LATER_MSI" 2>/dev/null | tr -d '\r')

# listed PACKAGE: the package's product is in Programs and Features, by its name, version and
# publisher.
listed() {
    local key entry value
    key=$(uninstall_key "$(property "$1" ProductCode)")
    wine_reg export "$key" "$(winepath -w "$WORK/entry.reg" 2>/dev/null | tr -d '\r')" /y >/dev/null 2>&1 ||
        fail "not in Programs and Features: no $key"
    entry=$(iconv -f UTF-16 -t UTF-8 "$WORK/entry.reg" | tr -d '\r')
    for value in '"DisplayName"="Опыты по теории вероятности"' "\"DisplayVersion\"=\"$(property "$1" ProductVersion)\"" \
        '"Publisher"="problab team"'; do
        [[ $entry == *"$value"* ]] || fail "Programs and Features lacks $value: $entry"
    done
}

# The size of the program's folder in the package: what Windows Installer shows, in KB.
staged=$(msiinfo export "$MSI" File | awk -F'\t' 'NR > 3 { bytes += $4 } END { printf "%d", bytes / 1024 }')
[ "$staged" -gt 10000 ] || fail "the package's files come to $staged KB"
echo "the package's files: $staged KB"

# Every key under HKLM\Software (with "=" after those that hold a value), and the installer's
# cache (a new prefix has none yet), as they were before.
cache_files() {
    [ ! -d "$WINEPREFIX/drive_c/windows/Installer" ] ||
        find "$WINEPREFIX/drive_c/windows/Installer" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort
}
keys() {
    wine_reg export 'HKLM\Software' "$(winepath -w "$1" 2>/dev/null | tr -d '\r')" /y >/dev/null 2>&1 &&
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
listed "$MSI"

start_from_shortcut "$(winepath -w "$shortcut" 2>/dev/null | tr -d '\r')" msi-installed "the program installed from the MSI"

# The later version in its place: one entry, the later one, and the program's files.
"$WINE" msiexec /i "$later_msi" /qn || fail "msiexec /i of the later version failed: exit code $?"
! wine_reg query "$(uninstall_key "$product")" >/dev/null 2>&1 || fail "the later version left the earlier one installed"
listed "$LATER_MSI"
check_installed "$folder"

"$WINE" msiexec /x "$later_msi" /qn || fail "msiexec /x failed: exit code $?"
[ ! -e "$folder" ] || fail "the removal left: $(cd "$folder" && find . | head)"
for candidate in "${shortcuts[@]}"; do [ ! -e "$candidate" ] || fail "the removal left the shortcut $candidate"; done
# Windows Installer keeps the empty keys of its own register (Installer\Products and the like)
# once it has used them; nothing of the program's may be left in any key.
keys "$WORK/after.reg" >"$WORK/keys-after" || fail "could not read the registry"
left=$(comm -13 "$WORK/keys-before" "$WORK/keys-after" | grep -e '=$' -e '[Pp]roblab' -e "$product" -e "$later_product" || true)
[ -z "$left" ] || fail "the removal left keys under HKLM\\Software: $left"
for code in "$product" "$later_product"; do
    ! wine_reg query "$(uninstall_key "$code")" >/dev/null 2>&1 || fail "the removal left $(uninstall_key "$code")"
done
cached=$(cache_files | comm -13 "$WORK/cache-before" -)
[ -z "$cached" ] || fail "the removal left in the installer's cache: $cached"
