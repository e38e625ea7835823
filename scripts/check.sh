#!/usr/bin/env bash
# Checks the rules the code is kept to, each by its tool, and fails if any check fails:
#   format      every C++ file as clang-format writes it (.clang-format)
#   shell       every shell script of scripts/, tests/, bench/ and .ci/, by shellcheck
#   includes    each layer includes only what docs/ARCHITECTURE.md allows (read from the
#               sources, so that the Windows-only files are checked on Linux too)
#   build       the whole tree, tests, benchmarks and generators, with warnings as errors
#               (the werror preset, in build-werror/); a wrong include fails there as well
# Installs what is missing, like the README's commands.
#   bash scripts/check.sh                run every check
#   bash scripts/check.sh CHECK...       run only those (format, shell, includes, build)
#   bash scripts/check.sh --fix-format   reformat every C++ file in place with clang-format
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=scripts/deps.sh
. "$root/scripts/deps.sh"

usage() { sed -n '2,12s/^# \{0,1\}//p' "$0"; }

checks=()
fix_format=false
for arg in "$@"; do
    case $arg in
        format | shell | includes | build) checks+=("$arg") ;;
        --fix-format) fix_format=true ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done
[ ${#checks[@]} -gt 0 ] || checks=(format shell includes build)

# The files each check reads: those git knows, so that build folders and scratch files are
# left alone.
cxx_files() { git ls-files -- '*.cpp' '*.h'; }
shell_files() {
    local file
    git ls-files -- scripts tests bench .ci | while read -r file; do
        case $file in
            *.sh) echo "$file" ;;
            *) head -n 1 "$file" | grep -q '^#!.*\bbash\b\|^#!/bin/sh' && echo "$file" ;;
        esac
    done
    return 0
}

if $fix_format; then
    problab_install_packages "${PROBLAB_CHECK_PACKAGES[@]}"
    cxx_files | xargs clang-format -i
    echo "check.sh: formatted $(cxx_files | wc -l) C++ files with $(clang-format --version)"
    exit 0
fi

check_format() {
    local file changed total=0 files=0
    while read -r file; do
        # The lines of the file that clang-format would change.
        changed=$(clang-format "$file" | diff "$file" - | grep -c '^<' || true)
        if [ "$changed" -gt 0 ]; then
            echo "  $file: $changed line$([ "$changed" -eq 1 ] || echo s)"
            total=$((total + changed)) files=$((files + 1))
        fi
    done < <(cxx_files)
    [ "$total" -eq 0 ] && return 0
    echo "  $total line(s) in $files file(s) are not as clang-format writes them;"
    echo "  clang-format --dry-run FILE shows where, bash scripts/check.sh --fix-format formats them"
    return 1
}

check_shell() {
    local files
    mapfile -t files < <(shell_files)
    # -x follows the files a script sources, where a directive names them; every finding
    # counts, style and information as well as warnings.
    shellcheck -x -s bash -f gcc "${files[@]}" && return 0
    echo "  $(shellcheck -x -s bash -f gcc "${files[@]}" | wc -l) findings in ${#files[@]} scripts"
    return 1
}

# What each layer may include of the program's own folders: itself and the layers below it,
# platform/ and engine/ never each other; runtime/ and engine/ no Qt at all.
declare -A allowed=(
    [runtime]="runtime"
    [engine]="engine runtime"
    [platform]="platform runtime"
    [forms]="forms platform engine runtime"
    [app]="app forms platform engine runtime"
)
check_includes() {
    local layer file line target faults=0
    for layer in "${!allowed[@]}"; do
        while IFS=: read -r file line target; do
            target=${target#*\"}
            target=${target%%\"*}
            case $target in
                ../* | */../*)
                    echo "  $file:$line: \"$target\" reaches out of its folder; name the layer instead"
                    faults=$((faults + 1)) ;;
                */*)
                    if [[ " ${allowed[$layer]} " != *" ${target%%/*} "* ]]; then
                        echo "  $file:$line: $layer/ may not include \"$target\" (it may include: ${allowed[$layer]})"
                        faults=$((faults + 1))
                    fi ;;
            esac
        done < <(git ls-files -- "$layer/*.cpp" "$layer/*.h" | xargs -r grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' || true)
        case $layer in
            runtime | engine)
                while IFS=: read -r file line target; do
                    echo "  $file:$line: $layer/ is plain C++ and may not include Qt: ${target#*#}"
                    faults=$((faults + 1))
                done < <(git ls-files -- "$layer/*.cpp" "$layer/*.h" | xargs -r grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' || true) ;;
        esac
    done
    [ "$faults" -eq 0 ]
}

check_build() {
    cmake --preset werror "${PROBLAB_BUILD_SLOT_ARGS[@]}" >/dev/null || return 1
    # The generators of the videos and icons are built only on request; they are checked too.
    cmake --build --preset werror -j "$(problab_build_jobs)" --target all problab_videogen problab_icongen
}

packages=()
for check in "${checks[@]}"; do
    case $check in
        format | shell) packages+=("${PROBLAB_CHECK_PACKAGES[@]}") ;;
        build) packages+=("${PROBLAB_BUILD_PACKAGES[@]}" "${PROBLAB_TEST_PACKAGES[@]}") ;;
    esac
done
[ ${#packages[@]} -eq 0 ] || problab_install_packages "${packages[@]}"

failed=()
for check in "${checks[@]}"; do
    echo "check.sh: $check"
    if "check_$check"; then
        echo "check.sh: $check: passed"
    else
        echo "check.sh: $check: FAILED"
        failed+=("$check")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "check.sh: failed: ${failed[*]}" >&2
    exit 1
fi
echo "check.sh: every check passed"
